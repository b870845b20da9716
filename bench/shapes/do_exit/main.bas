' A DO ... LOOP without tests, left by EXIT DO from a one-line IF: 10,000,000 passes.
T = 0
FOR R = 1 TO 1000
    I = 0
    DO
        I = I + 1
        IF I > 10000 THEN EXIT DO
        T = T + I
    LOOP
    DELAY 0
NEXT
PRINT T
