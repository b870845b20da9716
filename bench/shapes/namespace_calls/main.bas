' A NAMESPACE's routines called from outside by their dotted names, and inside the namespace
' by their short names: 30,000,000 calls.
NAMESPACE GEOM
FUNCTION SQ(N)
    SQ = N * N
END FUNCTION

FUNCTION CLIP(X)
    IF X > 50 THEN RETURN 50
    RETURN X
END FUNCTION

SUB BUMP(X, BYVAL D)
    X = X + D
END SUB

FUNCTION SUMSQ(N)
    S = 0
    FOR K = 1 TO N
        S = S + SQ(K MOD 7)
    NEXT
    SUMSQ = S
END FUNCTION
END NAMESPACE

T = 0
FOR R = 1 TO 1500
    FOR I = 1 TO 5000
        V = GEOM.CLIP(I - 4950) + GEOM.SQ(I MOD 13)
        CALL GEOM.BUMP(V, 3)
        T = T + V
    NEXT
    T = T + GEOM.SUMSQ(5000)
    DELAY 0
NEXT
PRINT T
