' The first game pixel (bench/startup.sh): a screen filled with palette colour 4 (AA0000) as the
' first thing the game draws, then nothing until the benchmark ends the run.
SCREEN 640, 480, 1, 1, "First Pixel"
CLS 4
DO
    DELAY 100
LOOP
