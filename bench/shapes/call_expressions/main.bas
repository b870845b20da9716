' A FUNCTION of IFs and RETURNs called from a loop with expressions as arguments: 6,000,000
' calls.
FUNCTION CLAMP(V, LO, HI)
    IF V < LO THEN RETURN LO
    IF V > HI THEN RETURN HI
    RETURN V
END FUNCTION

T = 0
FOR R = 1 TO 600
    FOR I = 1 TO 10000
        T = T + CLAMP(I * 0.01 - 20, -10, 10)
    NEXT
    DELAY 0
NEXT
PRINT T
