' A FUNCTION that reads a global 2-D INTEGER map guarded by its bounds, called from a FOR body:
' 6,000 sweeps of a 42 x 32 window, 8,064,000 calls.
DIM MAP(40, 30) AS INTEGER
FUNCTION SOLID(X, Y)
    IF X < 0 OR Y < 0 OR X >= 40 OR Y >= 30 THEN RETURN 1
    RETURN MAP(X, Y)
END FUNCTION
FOR K = 0 TO 39
    MAP(K, 0) = 1: MAP(K, 29) = 1: MAP(K, K MOD 30) = 1
NEXT
T = 0
FOR R = 1 TO 6000
    FOR TY = -1 TO 30
        FOR TX = -1 TO 40
            T = T + SOLID(TX, TY)
        NEXT
    NEXT
    DELAY 0
NEXT
PRINT T
