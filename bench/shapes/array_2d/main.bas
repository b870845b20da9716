' A 2-D array updated from its neighbours: 8,820,900 cell writes.
DIM G(100, 100) AS FLOAT
FOR R = 1 TO 900
    FOR Y = 1 TO 99
        FOR X = 1 TO 99
            G(X, Y) = (G(X - 1, Y) + G(X, Y - 1) + X + Y) MOD 1000
        NEXT
    NEXT
    DELAY 0
NEXT
PRINT G(99, 99) + G(50, 7)
