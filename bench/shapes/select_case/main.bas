' SELECT CASE with values, a list, a range and IS in a loop: 15,000,000 passes.
T = 0
FOR R = 1 TO 1500
    FOR I = 1 TO 10000
        SELECT CASE I MOD 12
            CASE 0
                T = T + 5
            CASE 1, 2
                T = T + 1
            CASE 3 TO 6
                T = T + 2
            CASE IS > 9
                T = T - 1
            CASE ELSE
                T = T + 3
        END SELECT
    NEXT
    DELAY 0
NEXT
PRINT T
