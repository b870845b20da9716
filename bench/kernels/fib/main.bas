' Recursive Fibonacci through FUNCTION calls: FIB(21) twenty times, 708,420 calls.
FUNCTION FIB(N)
    IF N < 2 THEN RETURN N
    RETURN FIB(N - 1) + FIB(N - 2)
END FUNCTION

T = 0
FOR K = 1 TO 20
    T = T + FIB(21)
    DELAY 0
NEXT
PRINT T
