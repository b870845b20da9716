' An array of objects updated through a FUNCTION: 500 objects for 9,000 frames.
DIM P(500) AS OBJECT
FOR I = 0 TO 499
    P(I) = {x: I, v: I MOD 7 - 3}
NEXT

FUNCTION MOVED(X, V)
    MOVED = X + V
END FUNCTION

FOR F = 1 TO 9000
    FOR I = 0 TO 499
        P(I).x = MOVED(P(I).x, P(I).v)
        IF P(I).x < 0 OR P(I).x > 1000 THEN P(I).v = -P(I).v
    NEXT
    DELAY 0
NEXT
T = 0
FOR I = 0 TO 499
    T = T + P(I).x
NEXT
PRINT T
