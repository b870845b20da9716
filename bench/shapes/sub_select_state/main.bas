' A SUB with a SELECT CASE on each entity's state, called for each entity: 200 entities' state
' machines stepped through global arrays for 40,000 frames (8,000,000 calls).
DIM S(200) AS INTEGER
DIM X(200) AS FLOAT
FOR I = 0 TO 199
    S(I) = I MOD 4
NEXT
SUB THINK(I)
    SELECT CASE S(I)
        CASE 0
            X(I) = X(I) + 1
            IF X(I) > 50 THEN S(I) = 1
        CASE 1
            X(I) = X(I) - 2
            IF X(I) < 0 THEN S(I) = 2
        CASE 2
            S(I) = 3
        CASE ELSE
            S(I) = 0
    END SELECT
END SUB
FOR F = 1 TO 40000
    FOR I = 0 TO 199
        CALL THINK(I)
    NEXT
    DELAY 0
NEXT
T = 0
FOR I = 0 TO 199
    T = T + X(I) + S(I)
NEXT
PRINT T
