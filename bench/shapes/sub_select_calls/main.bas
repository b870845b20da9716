' A SUB with a SELECT CASE on each entity's state whose CASEs CALL a SUB each, called for each
' entity: 200 entities' state machines stepped through global arrays for 40,000 frames
' (8,000,000 calls, most of them calling another).
DIM S(200) AS INTEGER
DIM X(200) AS FLOAT
FOR I = 0 TO 199
    S(I) = I MOD 3
NEXT
SUB WALK(I)
    X(I) = X(I) + 1
    IF X(I) > 50 THEN S(I) = 1
END SUB
SUB BACK(I)
    X(I) = X(I) - 2
    IF X(I) < 0 THEN S(I) = 2
END SUB
SUB THINK(I)
    SELECT CASE S(I)
        CASE 0
            CALL WALK(I)
        CASE 1
            CALL BACK(I)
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
