' SUBs called with CALL, one parameter BYREF and the others by value: 9,000,000 calls.
SUB BUMP(X, BYVAL D)
    X = X + D
END SUB

SUB CLAMP(X, BYVAL LO, BYVAL HI)
    IF X < LO THEN X = LO
    IF X > HI THEN X = HI
END SUB

T = 0
FOR R = 1 TO 900
    FOR I = 1 TO 5000
        V = I MOD 100
        CALL BUMP(V, 7)
        CALL CLAMP(V, 10, 90)
        T = T + V
    NEXT
    DELAY 0
NEXT
PRINT T
