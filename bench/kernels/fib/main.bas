' Recursive Fibonacci through FUNCTION calls: FIB(21) 200 times, 7,084,200 calls.
FUNCTION FIB(N)
    IF N < 2 THEN RETURN N
    RETURN FIB(N - 1) + FIB(N - 2)
END FUNCTION

T = 0
FOR K = 1 TO 200
    T = T + FIB(21)
    DELAY 0
NEXT
PRINT T
