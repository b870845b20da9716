' Tile Scroll: ships over a scrolled tile map on a 320 x 200 screen, shown twice as large and
' letterboxed in a 640 x 480 window. The arrow keys scroll the map, and the three ships on its
' layer move with it; the fourth ship, on a layer of its own, stays where it is.
' Press Escape or close the window to end; it ends by itself after half a minute.
' tests/player/data/window/make_tile_scroll.py makes the pictures and the map.

SCREEN 320, 200, 2, 2.4, "Tile Scroll"

CLS 1
CREATE LAYER 1, 320, 200
CREATE LAYER 2, 320, 200
CREATE MAP("map.json") AS LAYER 1
LOADPNG "ship.png", "ship"

sx = 37
sy = 6
SET LAYER 1
SET SCROLL (sx, sy)

SET SPRITE 0, 40, 20, "ship" LAYER 1
SET SPRITE 1, 120, 100, "ship" LAYER 1
SET SPRITE 2, 250, 150, "ship" LAYER 1
SET SPRITE 3, 290, 170, "ship" LAYER 2
' A new sprite is hidden until it is shown.
FOR i = 0 TO 3
    SHOW SPRITE i
NEXT i

t = 0
DO
    DELAY 16
    t = t + 1
    dx = 0
    dy = 0
    IF KEYDOWN("LEFT") THEN dx = -2
    IF KEYDOWN("RIGHT") THEN dx = 2
    IF KEYDOWN("UP") THEN dy = -2
    IF KEYDOWN("DOWN") THEN dy = 2
    IF dx <> 0 OR dy <> 0 THEN
        ' The map is 480 x 208 pixels: its edges stop the scroll.
        sx = sx + dx
        sy = sy + dy
        IF sx < 0 THEN sx = 0
        IF sx > 160 THEN sx = 160
        IF sy < 0 THEN sy = 0
        IF sy > 8 THEN sy = 8
        SET SCROLL (sx, sy)
    END IF
LOOP UNTIL KEYDOWN("ESCAPE") OR t > 1800
