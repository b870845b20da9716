' Nested-loop float math: SIN and SQR over a 3,000 by 1,000 grid.
T = 0
FOR I = 1 TO 3000
    X = I * 0.001
    FOR J = 1 TO 1000
        T = T + SIN(X * J) * SQR(J + X)
    NEXT
    DELAY 0
NEXT
PRINT INT(T * 1000)
