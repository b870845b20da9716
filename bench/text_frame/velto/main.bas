' The sprite frame (bench/sprite_frame/velto: 1,000 sprites of 32 x 32 swaying over a scrolling
' tile map at 640 x 480) with 40 lines of 30 characters printed over it every frame, for the text
' benchmark (bench/text_frame.sh). The text layer is cleared and printed again each frame, the
' first two characters of each line counting the frames, as a score display would.
SCREEN 640, 480, 1, 1, "Text Frame"

CREATE LAYER 1, 640, 480
CREATE LAYER 2, 640, 480
CREATE MAP("map.json") AS LAYER 0
LOADPNG "sprite.png", "ball"

BEHAVIOR "sway"
    BOSCILLATE AMPLITUDE 40, 30 SPEED 2 PERSISTENT
END BEHAVIOR

FOR i = 0 TO 999
    SET SPRITE i, (i MOD 40) * 16, INT(i / 40) * 18, "ball" LAYER 1
    SET SPRITE i BEHAVIOR "sway"
    SHOW SPRITE i
NEXT i

DIM tails(40) AS STRING
FOR r = 0 TO 39
    tails(r) = CHR$(65 + (r MOD 26)) + ": the quick brown fox jumps."
NEXT r

t = 0
DO
    DELAY 16
    t = t + 1
    SET LAYER 0
    SET SCROLL (t MOD 640, 0)
    SET LAYER 2
    CLS -1
    c$ = CHR$(65 + (t MOD 26))
    FOR r = 0 TO 39
        LOCATE r, 0
        GPRINT c$; tails(r)
    NEXT r
LOOP UNTIL KEYDOWN("ESCAPE") OR t > 3600
