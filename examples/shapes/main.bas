' Shapes: rectangles, circles, a triangle and a dotted line in the palette's colours on a
' 320 x 200 screen, shown twice as large and letterboxed in a 640 x 480 window.
' Press Escape or close the window to end; it ends by itself after half a minute.

SCREEN 320, 200, 2, 2.4, "Shapes"

CLS 1
LINE (20, 20)-(99, 79), 4, BF
LINE (120, 20)-(199, 79), 2, BF
CIRCLE (260, 50), 30, 14, 14
POLYGON ((40, 180), (100, 100), (160, 180)), 12, 12
CIRCLE (240, 140), 40, 11
FOR x = 0 TO 319 STEP 8
    PSET (x, 195), 15
NEXT x
COLOR 15
LOCATE 12, 26
GPRINT "Shapes"

t = 0
DO
    DELAY 16
    t = t + 1
LOOP UNTIL KEYDOWN("ESCAPE") OR t > 1800
