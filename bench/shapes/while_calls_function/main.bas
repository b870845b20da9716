' A WHILE whose test calls a FUNCTION (RETURN of its parameter's square): 300,000 starts of a
' loop of 20 passes (6,300,000 calls).
FUNCTION SQ(X)
    RETURN X * X
END FUNCTION
T = 0
FOR R = 1 TO 300000
    J = 0
    WHILE SQ(J) < 400
        J = J + 1
    WEND
    T = T + J
    IF R MOD 1000 = 0 THEN DELAY 0
NEXT
PRINT T
