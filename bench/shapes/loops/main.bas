' FOR, WHILE and DO loops nested, one left with EXIT DO: 600,000 passes of the outer body.
T = 0
FOR R = 1 TO 600
    FOR I = 1 TO 1000
        J = 0
        WHILE J < 20
            J = J + 1
            T = T + J
        WEND
        DO
            J = J - 3
            IF J < 5 THEN EXIT DO
        LOOP
        T = T + J
    NEXT
    DELAY 0
NEXT
PRINT T
