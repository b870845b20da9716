' A loop made with GOTO to a label of a FOR body at the top level: 20,000,000 jumps.
T = 0
FOR R = 1 TO 2000
    I = 0
top:
    I = I + 1
    T = T + I MOD 7
    IF I < 10000 THEN GOTO top
    DELAY 0
NEXT
PRINT T
