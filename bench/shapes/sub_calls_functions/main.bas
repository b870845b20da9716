' A game's update SUBs calling FUNCTIONs: one given arithmetic, BYREF, that clamps through an
' IF/RETURN FUNCTION, one that scores through a one-line FUNCTION: 3,000,000 calls of each.
FUNCTION SQ(X)
    SQ = X * X
END FUNCTION

FUNCTION CLAMP(V, LO, HI)
    IF V < LO THEN RETURN LO
    IF V > HI THEN RETURN HI
    RETURN V
END FUNCTION

SUB MOVE(BYREF X, V)
    X = CLAMP(X + V, 0, 100)
END SUB

SUB SCORE(D)
    S = S + SQ(D) - SQ(D - 1)
END SUB

X = 50
S = 0
T = 0
FOR R = 1 TO 600
    FOR I = 1 TO 5000
        CALL MOVE(X, I MOD 7 - 3)
        CALL SCORE(X * 0.5)
        T = T + X
    NEXT
    DELAY 0
NEXT
PRINT T + S
