' A FUNCTION that calls a one-line FUNCTION twice and SQR, called from a loop: 6,000,000 calls.
FUNCTION SQ(X)
    SQ = X * X
END FUNCTION

FUNCTION DIST(X, Y)
    RETURN SQR(SQ(X) + SQ(Y))
END FUNCTION

T = 0
FOR R = 1 TO 600
    FOR I = 1 TO 10000
        T = T + DIST(I MOD 30, 4)
    NEXT
    DELAY 0
NEXT
PRINT INT(T)
