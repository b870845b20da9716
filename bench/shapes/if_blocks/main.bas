' IF / ELSEIF / ELSE blocks and a single-line IF in a loop: 12,000,000 passes.
T = 0
FOR R = 1 TO 1200
    FOR I = 1 TO 10000
        M = I MOD 7
        IF M = 0 THEN
            T = T + 1
        ELSEIF M < 3 THEN
            T = T + 2
        ELSEIF M < 5 THEN
            T = T - 1
        ELSE
            T = T + M
        END IF
        IF T > 100000 THEN T = T - 100000
    NEXT
    DELAY 0
NEXT
PRINT T
