' FOR EACH over a 1,000-cell array, each element added in: 12,000,000 passes.
DIM A(1000) AS FLOAT
FOR I = 0 TO 999
    A(I) = I MOD 13
NEXT
T = 0
FOR R = 1 TO 12000
    FOR EACH V IN A
        T = T + V * 2
    NEXT
    DELAY 0
NEXT
PRINT T
