' A FUNCTION that pads a number's text on the left with a WHILE, its result by name: 500,000
' calls.
FUNCTION PAD$(S$, N)
    WHILE LEN(S$) < N
        S$ = " " + S$
    WEND
    PAD$ = S$
END FUNCTION
T = 0
FOR R = 1 TO 500
    FOR I = 1 TO 1000
        T = T + LEN(PAD$(STR$(I MOD 1000), 6))
    NEXT
    DELAY 0
NEXT
PRINT T
