' A SUB that adds a word to a global text line and starts a new line past 60 characters,
' called for each word: 2,000,000 calls.
DIM W(5) AS STRING
W(0) = "north": W(1) = "south": W(2) = "take": W(3) = "look": W(4) = "quit"
LN$ = ""
N = 0
SUB ADDWORD(A$)
    LN$ = LN$ + A$ + " "
    IF LEN(LN$) > 60 THEN
        LN$ = ""
        N = N + 1
    END IF
END SUB
FOR R = 1 TO 200
    FOR I = 1 TO 10000
        CALL ADDWORD(W(I MOD 5))
    NEXT
    DELAY 0
NEXT
PRINT N
