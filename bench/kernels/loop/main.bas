' Arithmetic FOR loop: 15,000,000 passes in 500 chunks of 30,000.
S = 0
FOR J = 1 TO 500
    FOR I = 1 TO 30000
        S = S + I * 2 - J
    NEXT
    DELAY 0
NEXT
PRINT S
