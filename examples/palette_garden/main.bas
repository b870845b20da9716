' Palette Garden: a small scene drawn on the default screen with the colours of default.vbp,
' the palette file beside this program (it gives entries 1 to 8 their colours).

CONST SKY = 1
CONST GRASS = 2
CONST SUN = 3
CONST STEM = 4
CONST PETAL = 5
CONST HEART = 6
CONST CLOUD = 7
CONST INK = 8

' One flower in one frame: a stem, six petals turned about its heart, and the heart.
SUB Flower(x, y, size)
    BEGIN FRAME
    LINE (x, y)-(x + 2, 360), STEM, BF
    FOR p = 0 TO 5
        POLYGON ((x - size / 2, y), (x + size / 2, y), (x, y - size * 2)), PETAL, PETAL, ROTATE(p * 60, x, y)
    NEXT p
    CIRCLE (x, y), size / 2, HEART, HEART
    END FRAME
END SUB

CLS SKY
LINE (0, 360)-(639, 479), GRASS, BF
CIRCLE (540, 90), 40, SUN, SUN

FOR c = 0 TO 2
    CIRCLE (100 + c * 160, 80 + (c MOD 2) * 30), 28, CLOUD, CLOUD
    CIRCLE (130 + c * 160, 70 + (c MOD 2) * 30), 34, CLOUD, CLOUD
NEXT c

FOR i = 0 TO 7
    CALL Flower(60 + i * 75, 300 - (i MOD 3) * 20, 12 + (i MOD 2) * 4)
NEXT i

' A path of dots across the grass.
FOR x = 0 TO 639 STEP 4
    PSET (x, 420 + SIN(x / 40) * 10), INK
NEXT x

' The sun warms up: its palette entry changes, and everything drawn with it follows.
FOR level = 0 TO 255 STEP 15
    BEGIN FRAME
    PALETTE SUN, 255, 160 + level / 4, level / 2
    END FRAME
    DELAY 20
NEXT level

COLOR INK
LOCATE 2, 3
GPRINT "Palette Garden"
PRINT "The garden is drawn."

' In a window the last words stay until a key or a click, ten seconds at most. FPS counts the
' frames a window shows: on the terminal it stays 0 and the run ends at once.
YIELD
IF FPS > 0 THEN
    FOR waited = 1 TO 600
        IF INKEY$ <> "" OR MOUSEDOWN(0) THEN EXIT FOR
        YIELD
    NEXT waited
END IF
