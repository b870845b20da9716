' Firefly Meadow: steer the lantern bearer with the arrow keys and gather every firefly; some
' glow low over the grass, the others high up in the sky. A tour of the graphics statements:
' screens, layers, drawing, images, text, sprites with their modifiers, particles, a boundary
' and a title scene. Left alone, the title moves on after ten seconds and the night ends after
' fifteen seconds without a key.

SCREEN 320, 240, 2, 2, "Firefly Meadow"

' Night colours for the sky bands.
PALETTE 16, 8, 10, 40
PALETTE 17, 12, 16, 56
PALETTE 18, 18, 24, 72
PALETTE 19, 26, 34, 90

' Layer 0 is the sky, layer 1 the meadow and its sprites, layer 2 the text on top.
CREATE LAYER 1, 320, 240
CREATE LAYER 2, 320, 240

' The title card. Everything it draws and loads is undone when the scene ends.
BEGIN SCENE "title"
    SET LAYER 2
    CLS -1
    TEXTTOIMAGE "FIREFLY MEADOW", "title", 16
    PUTIMAGE (48, 80), "title", ALPHA(0.9)
    COLOR 15
    LOCATE 16, 9
    GPRINT WORDS RATE(20) "Press SPACE to begin"
    shown = TIMER
    DO
        YIELD
    LOOP UNTIL KEYDOWN("SPACE") OR TIMER - shown > 10
END SCENE

' The sky: bands of filled boxes, repeated sideways so that it can drift.
SET LAYER 0, WRAPX
BEGIN FRAME
FOR band = 0 TO 11
    LINE (0, band * 20)-(319, band * 20 + 19), 16 + band MOD 4, BF
NEXT band
FOR star = 1 TO 30
    PSET (INT(RND * 320), INT(RND * 140)), 15
NEXT star
END FRAME

' The meadow: a moon and a line of hills, on a transparent layer.
SET LAYER 1
CLS -1 EFFECT(FADE) SPEED 30
CIRCLE (270, 40), 18, 15, 15
POLYGON ((0, 239), (0, 180), (80, 160), (160, 185), (240, 150), (319, 175), (319, 239)), 2, 2

' The lantern is drawn into an image of its own; the figures come from files.
NEWIMAGE 16, 16, -1, "lantern"
SET IMAGE "lantern"
CIRCLE (8, 8), 6, 14, 14
PSET (8, 8), 15
SET IMAGE ""
LOADPNG "bearer.png", "bearer"
LOADPNG "firefly.png", "firefly" AS SPRITESHEET(8, 8)

' The bearer, with the lantern attached to it. Its collision box leaves out two pixels on
' either side and above (the box is given as fractions of the 16 x 16 figure). The lantern is
' placed on the screen beside the bearer and then follows it wherever it goes.
x = 160
y = 200
SET SPRITE 0, x, y, "bearer" LAYER 1 ZORDER 5 SOLID BBOX(0.125, 0.125, 0.875, 1)
RESERVE SPRITE lantern
SET SPRITE lantern, x + 10, y - 6, "lantern", LAYER 1 PARENT (0) ALPHA(0.7)
' A sprite stays hidden until it is shown.
SHOW SPRITE 0
SHOW SPRITE lantern

' The fireflies, blinking between the two frames of their sheet: every other one low over the
' grass, the rest at the top of the sky. Their ids start at FLY, clear of the bearer's 0 and of
' the ids RESERVE SPRITE hands out from 1.
CONST FLIES = 8
CONST FLY = 100
FOR i = FLY TO FLY + FLIES - 1
    IF i MOD 2 = 0 THEN flyy = 196 + RND * 8 ELSE flyy = 2 + RND * 8
    SET SPRITE i, 20 + RND * 280, flyy, "firefly", i MOD 2 LAYER 1 TAG "fly"
    SHOW SPRITE i
NEXT i

BOUNDARY ADD "meadow", (0, 0)-(319, 239) SOLID ENCLOSURE

' The bearer walks 120 pixels a second however fast the frames come, and stays on the screen.
CONST PACE = 120
caught = 0
started = TIMER
last = started
idle = started
DO
    now = TIMER
    stride = PACE * (now - last)
    IF stride > 8 THEN stride = 8
    last = now
    IF KEYDOWN("LEFT") THEN x = x - stride
    IF KEYDOWN("RIGHT") THEN x = x + stride
    IF KEYDOWN("UP") THEN y = y - stride
    IF KEYDOWN("DOWN") THEN y = y + stride
    IF KEYDOWN("LEFT") OR KEYDOWN("RIGHT") OR KEYDOWN("UP") OR KEYDOWN("DOWN") THEN idle = now
    IF x < 0 THEN x = 0
    IF x > 304 THEN x = 304
    IF y < 0 THEN y = 0
    IF y > 224 THEN y = 224
    MOVE SPRITE 0, x, y
    SET SPRITE lantern ALPHA(0.6 + 0.3 * SIN((TIMER - started) * 4))

    FOR i = FLY TO FLY + FLIES - 1
        IF SPRITEENABLED(i) THEN
            IF SPRITECOLLISION(0, i) THEN
                EMITPARTICLE SPRITEX(i), SPRITEY(i), "firefly", "spark", "", 20 LAYER 1
                DISABLE SPRITE i
                caught = caught + 1
            END IF
        END IF
    NEXT i

    SET LAYER 0
    SET SCROLL (INT((TIMER - started) * 10) MOD 320, 0)
    ' The count stands at the foot of the screen, clear of the flies in the sky.
    SET LAYER 2
    CLS -1
    LOCATE 1, 1 ORIGIN(4, 228)
    GPRINT "Fireflies: "; caught; " / "; FLIES
    YIELD
LOOP UNTIL caught = FLIES OR TIMER - idle > 15

' The end of the night.
HIDE SPRITE lantern
SET LAYER 2
CLS -1
WINDOW (40, 100)-(280, 140)
IF caught = FLIES THEN
    GPRINT WORDS "All the fireflies are home. Good night!"
ELSE
    GPRINT WORDS "The night is over: "; caught; " of "; FLIES; " fireflies are home."
END IF
WINDOW RESET
LOCATE 1, 1 ORIGIN(4, 228)
GPRINT "Press a key to end"
BOUNDARY CLEAR
' The keys held while playing are forgotten; the message stays until a key, ten seconds at most.
DO WHILE INKEY$ <> ""
LOOP
ended = TIMER
DO
    YIELD
LOOP UNTIL INKEY$ <> "" OR TIMER - ended > 10
END
