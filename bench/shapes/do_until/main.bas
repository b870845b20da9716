' A DO ... LOOP UNTIL of two statements, its test a variable against a number: 10,000,000 passes.
T = 0
FOR R = 1 TO 1000
    I = 0
    DO
        I = I + 1
        T = T + I * 2
    LOOP UNTIL I >= 10000
    DELAY 0
NEXT
PRINT T
