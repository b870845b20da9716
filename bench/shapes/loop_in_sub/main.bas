' A SUB called each frame, its FOR loop adding one global array into another: 12,000,000 passes.
DIM X(1001) AS FLOAT
DIM V(1001) AS FLOAT
SUB UPDATE()
    FOR I = 1 TO 1000
        X(I) = X(I) + V(I)
        IF X(I) > 100 THEN X(I) = 0
    NEXT
END SUB
FOR I = 1 TO 1000
    V(I) = I MOD 7
NEXT
FOR F = 1 TO 12000
    CALL UPDATE()
    DELAY 0
NEXT
PRINT X(500)
