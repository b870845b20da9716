' A SUB ordering two BYREF variables through a local, called from a FOR body: 3,000,000 calls.
SUB ORDER(BYREF A, BYREF B)
    IF A > B THEN
        TMP = A
        A = B
        B = TMP
    END IF
END SUB
S = 0
FOR R = 1 TO 300
    FOR I = 1 TO 10000
        P = I MOD 17
        Q = I MOD 13
        CALL ORDER(P, Q)
        S = S + Q - P
    NEXT
    DELAY 0
NEXT
PRINT S
