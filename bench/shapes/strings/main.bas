' Texts joined with +, sliced with MID$, measured with LEN and compared: 900 rounds of a
' 300-character text and 3,000 slices.
T = 0
FOR R = 1 TO 900
    S$ = ""
    FOR I = 1 TO 300
        S$ = S$ + CHR$(65 + I MOD 26)
    NEXT
    FOR I = 1 TO 3000
        P$ = MID$(S$, I MOD 290 + 1, 5)
        IF P$ < "M" THEN
            T = T + LEN(P$)
        ELSE
            T = T + 1
        END IF
    NEXT
    DELAY 0
NEXT
PRINT T
