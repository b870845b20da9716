' A SUB that loops with GOTO to a label of its body: 1,200,000 calls, 12,000,000 jumps.
SUB COUNTDOWN(N)
    C = N
again:
    C = C - 1
    T = T + C
    IF C > 0 THEN
        GOTO again
    END IF
END SUB

T = 0
FOR R = 1 TO 1200
    FOR I = 1 TO 1000
        CALL COUNTDOWN(10)
    NEXT
    DELAY 0
NEXT
PRINT T
