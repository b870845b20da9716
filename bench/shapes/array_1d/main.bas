' A 1-D array updated from its previous cell: 12,000,000 cell writes.
DIM A(10001) AS FLOAT
T = 0
FOR R = 1 TO 1200
    FOR I = 1 TO 10000
        A(I) = A(I - 1) + I MOD 13
    NEXT
    T = T + A(10000)
    DELAY 0
NEXT
PRINT T
