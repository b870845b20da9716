' String building and slicing: a 5,000-character text built one character at a time, 40 times,
' then 1,200,000 slices of it taken with MID$ and summed through ASC and LEN.
FOR R = 1 TO 40
    S$ = ""
    FOR I = 1 TO 5000
        S$ = S$ + CHR$(65 + I MOD 26)
    NEXT
    DELAY 0
NEXT
T = 0
FOR B = 0 TO 1199999 STEP 20000
    FOR I = B TO B + 19999
        P$ = MID$(S$, I MOD 4990 + 1, 8)
        T = T + ASC(P$) + LEN(P$)
    NEXT
    DELAY 0
NEXT
PRINT T
