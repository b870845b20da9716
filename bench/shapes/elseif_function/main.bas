' A FUNCTION of one IF/ELSEIF/ELSE block whose branches RETURN a number: 12,000,000 calls.
FUNCTION GRADE(K)
    IF K < 2 THEN
        RETURN 1
    ELSEIF K < 4 THEN
        RETURN 2
    ELSEIF K < 6 THEN
        RETURN 3
    ELSE
        RETURN 4
    END IF
END FUNCTION
T = 0
FOR R = 1 TO 1200
    FOR I = 1 TO 10000
        T = T + GRADE(I MOD 8)
    NEXT
    DELAY 0
NEXT
PRINT T
