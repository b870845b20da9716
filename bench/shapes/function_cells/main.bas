' A FUNCTION that reads entities' cells, as a collision test does: the pairs of 100 entities
' tested against one, 24,000 frames.
DIM X(100) AS FLOAT
DIM Y(100) AS FLOAT
FOR I = 0 TO 99
    X(I) = I * 7 MOD 100
    Y(I) = I * 13 MOD 100
NEXT

FUNCTION NEAR(I, J)
    DX = X(I) - X(J)
    DY = Y(I) - Y(J)
    NEAR = DX * DX + DY * DY < 400
END FUNCTION

HITS = 0
FOR F = 1 TO 24000
    FOR I = 1 TO 99
        IF NEAR(0, I) THEN HITS = HITS + 1
    NEXT
    DELAY 0
NEXT
PRINT HITS
