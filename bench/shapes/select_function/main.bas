' A FUNCTION of one SELECT CASE whose CASEs assign its result by name: 12,000,000 calls.
FUNCTION SCORE(K)
    SELECT CASE K
        CASE 0
            SCORE = 10
        CASE 1, 2
            SCORE = 20
        CASE 3 TO 5
            SCORE = 30
        CASE ELSE
            SCORE = 1
    END SELECT
END FUNCTION
T = 0
FOR R = 1 TO 1200
    FOR I = 1 TO 10000
        T = T + SCORE(I MOD 8)
    NEXT
    DELAY 0
NEXT
PRINT T
