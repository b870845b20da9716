' A bubble sort of numbers that MOD made (Integers in a Float array): 1,200 sorts of 200 cells.
DIM A(200) AS FLOAT
C = 0
FOR R = 1 TO 1200
    FOR K = 0 TO 199
        A(K) = (K * 7919 + R * 31) MOD 1000
    NEXT
    FOR I = 0 TO 198
        FOR J = 0 TO 198 - I
            IF A(J) > A(J + 1) THEN
                TMP = A(J)
                A(J) = A(J + 1)
                A(J + 1) = TMP
            END IF
        NEXT
    NEXT
    C = C + A(0) + A(100) + A(199)
    DELAY 0
NEXT
PRINT C
