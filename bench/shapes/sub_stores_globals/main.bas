' A SUB that moves an entity and keeps global tallies (a score, a count of bounces), called for
' 200 entities for 12,000 frames.
DIM X(200) AS FLOAT
DIM VX(200) AS FLOAT
SCORE = 0
BOUNCES = 0
FOR I = 0 TO 199
    X(I) = I
    VX(I) = I MOD 5 + 1
NEXT

SUB MOVEONE(I)
    X(I) = X(I) + VX(I)
    IF X(I) > 1000 OR X(I) < 0 THEN
        VX(I) = -VX(I)
        BOUNCES = BOUNCES + 1
    END IF
    SCORE = SCORE + VX(I)
END SUB

FOR F = 1 TO 12000
    FOR I = 0 TO 199
        CALL MOVEONE(I)
    NEXT
    DELAY 0
NEXT
PRINT SCORE, BOUNCES
