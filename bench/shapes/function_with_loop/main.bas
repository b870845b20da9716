' A FUNCTION that sums with a FOR loop over locals of its own, called in a loop: 3,000,000 calls.
FUNCTION SUMTO(N)
    S = 0
    FOR K = 1 TO N
        S = S + K * K
    NEXT
    SUMTO = S
END FUNCTION
T = 0
FOR R = 1 TO 3000
    FOR I = 1 TO 1000
        T = T + SUMTO(10)
    NEXT
    DELAY 0
NEXT
PRINT T
