' An insertion sort, its inner WHILE testing a cell: 1,000 sorts of 200 cells.
DIM A(200) AS FLOAT
C = 0
FOR R = 1 TO 1000
    FOR K = 0 TO 199
        A(K) = (K * 7919 + R * 31) MOD 1000
    NEXT
    FOR I = 1 TO 199
        KEY = A(I)
        J = I - 1
        WHILE J >= 0 AND A(J) > KEY
            A(J + 1) = A(J)
            J = J - 1
        WEND
        A(J + 1) = KEY
    NEXT
    C = C + A(0) + A(100) + A(199)
    DELAY 0
NEXT
PRINT C
