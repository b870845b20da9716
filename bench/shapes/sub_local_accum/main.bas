' A SUB whose FOR loop sums a global array and counts into a BYREF parameter: 6,000,000 passes.
DIM V(1000) AS FLOAT
FOR K = 0 TO 999
    V(K) = K MOD 13
NEXT
SUB STATS(BYREF TOTAL, BYREF BIG)
    ACC = 0: BIG = 0
    FOR N = 0 TO 999
        ACC = ACC + V(N)
        IF V(N) > 10 THEN BIG = BIG + 1
    NEXT
    TOTAL = TOTAL + ACC
END SUB
T = 0: B = 0
FOR R = 1 TO 6000
    CALL STATS(T, B)
    DELAY 0
NEXT
PRINT T + B
