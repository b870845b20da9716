' Arithmetic FOR loop: 3,000,000 passes in 100 chunks of 30,000.
S = 0
FOR J = 1 TO 100
    FOR I = 1 TO 30000
        S = S + I * 2 - J
    NEXT
    DELAY 0
NEXT
PRINT S
