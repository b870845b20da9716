' Cells of a text array grown a character at a time, measured with LEN: 2,400 rounds of 100 cells.
DIM N(100) AS STRING
T = 0
FOR R = 1 TO 2400
    FOR I = 0 TO 99
        N(I) = ""
    NEXT
    FOR J = 1 TO 20
        FOR I = 0 TO 99
            N(I) = N(I) + "x"
            IF LEN(N(I)) > 10 THEN T = T + 1
        NEXT
    NEXT
    DELAY 0
NEXT
PRINT T
