' Builtin functions in arithmetic: INT, SQR, ABS and SIN, 3,000,000 passes.
T = 0
FOR R = 1 TO 300
    FOR I = 1 TO 10000
        T = T + INT(SQR(I) + ABS(SIN(I)) * 10)
    NEXT
    DELAY 0
NEXT
PRINT T
