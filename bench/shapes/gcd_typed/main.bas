' A FUNCTION of two INTEGER parameters looping with WHILE over MOD (Euclid): 2,000,000 calls.
FUNCTION GCD(A AS INTEGER, B AS INTEGER)
    WHILE B <> 0
        T = A MOD B
        A = B
        B = T
    WEND
    GCD = A
END FUNCTION
S = 0
FOR R = 1 TO 2000
    FOR I = 1 TO 1000
        S = S + GCD(I, R + 17)
    NEXT
    DELAY 0
NEXT
PRINT S
