' A recursive FUNCTION that returns with RETURN: FIB(20) 1,000 times, 21,891,000 calls.
FUNCTION FIB(N)
    IF N < 2 THEN RETURN N
    RETURN FIB(N - 1) + FIB(N - 2)
END FUNCTION

T = 0
FOR K = 1 TO 1000
    T = T + FIB(20)
    DELAY 0
NEXT
PRINT T
