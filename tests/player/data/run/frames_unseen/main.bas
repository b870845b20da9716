' Frames drawn where nobody sees them: FPS stays 0, or the run ends in an error.
SCREEN 13
FOR I = 1 TO 30
    BEGIN FRAME
    PSET (I, I), 15
    END FRAME
    YIELD
NEXT I
DIM SEEN(1) AS FLOAT
IF FPS > 0 THEN SEEN(5) = FPS
