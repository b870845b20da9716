' 1,000 sprites of 32 x 32 swaying over a scrolling tile map at 640 x 480, for the whole-frame
' benchmark (bench/sprite_frame.sh): run it with --profile and read the frame figures.
SCREEN 640, 480, 1, 1, "Sprite Frame"

CREATE LAYER 1, 640, 480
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

' The map is 1,280 pixels wide: it scrolls across its first half and starts again.
SET LAYER 0
t = 0
DO
    DELAY 16
    t = t + 1
    SET SCROLL (t MOD 640, 0)
LOOP UNTIL KEYDOWN("ESCAPE") OR t > 3600
