' Small FUNCTIONs of two parameters that RETURN their value, called from a loop: 12,000,000
' calls.
FUNCTION HYP(A, B)
    RETURN A * A + B * B
END FUNCTION

FUNCTION MIDDLE(A, B)
    RETURN (A + B) / 2
END FUNCTION

T = 0
FOR R = 1 TO 600
    FOR I = 1 TO 10000
        T = T + HYP(I MOD 10, 3) - MIDDLE(I, 2)
    NEXT
    DELAY 0
NEXT
PRINT T
