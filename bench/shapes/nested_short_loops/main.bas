' Short loops inside loops: the neighbours of every cell of a 40 x 30 grid counted by a double
' FOR of three passes each, with bounds tests (a game of life): 2,880,000 inner passes.
DIM G(40, 30) AS INTEGER
DIM N(40, 30) AS INTEGER
FOR Y = 0 TO 29
    FOR X = 0 TO 39
        IF (X * 7 + Y * 13) MOD 3 = 0 THEN G(X, Y) = 1
    NEXT
NEXT
FOR F = 1 TO 800
    FOR Y = 0 TO 29
        FOR X = 0 TO 39
            C = 0
            FOR DY = -1 TO 1
                FOR DX = -1 TO 1
                    IF DX <> 0 OR DY <> 0 THEN
                        NX = X + DX
                        NY = Y + DY
                        IF NX >= 0 AND NX < 40 AND NY >= 0 AND NY < 30 THEN C = C + G(NX, NY)
                    END IF
                NEXT
            NEXT
            N(X, Y) = C
        NEXT
    NEXT
    FOR Y = 0 TO 29
        FOR X = 0 TO 39
            IF N(X, Y) = 3 OR (N(X, Y) = 2 AND G(X, Y) = 1) THEN G(X, Y) = 1 ELSE G(X, Y) = 0
        NEXT
    NEXT
    DELAY 0
NEXT
T = 0
FOR Y = 0 TO 29
    FOR X = 0 TO 39
        T = T + G(X, Y)
    NEXT
NEXT
PRINT T
