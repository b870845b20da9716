' A recursive FUNCTION that gives its result by assigning its own name: FIB(20) 1,000 times,
' 21,891,000 calls.
FUNCTION FIB(N)
    IF N < 2 THEN
        FIB = N
    ELSE
        FIB = FIB(N - 1) + FIB(N - 2)
    END IF
END FUNCTION

T = 0
FOR K = 1 TO 1000
    T = T + FIB(20)
    DELAY 0
NEXT
PRINT T
