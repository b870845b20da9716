' Pairs tested for overlap with ABS of cell differences ANDed in a double FOR: 7,965,000 tests.
DIM CX(60) AS FLOAT
DIM CY(60) AS FLOAT
HITS = 0
FOR F = 1 TO 4500
    FOR K = 0 TO 59
        CX(K) = (K * 37 + F * 3) MOD 200
        CY(K) = (K * 53 + F) MOD 150
    NEXT
    FOR I = 0 TO 58
        FOR J = I + 1 TO 59
            IF ABS(CX(I) - CX(J)) < 16 AND ABS(CY(I) - CY(J)) < 16 THEN HITS = HITS + 1
        NEXT
    NEXT
    DELAY 0
NEXT
PRINT HITS
