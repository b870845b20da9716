' A command line split into words as a text adventure's parser splits it: INSTR finds each
' space, LEFT$ takes the word and MID$ the rest: 100,000 lines of eight words.
N = 0
T = 0
FOR R = 1 TO 100000
    S$ = "take the lamp and go north then look"
    P = INSTR(S$, " ")
    WHILE P > 0
        W$ = LEFT$(S$, P - 1)
        S$ = MID$(S$, P + 1, LEN(S$))
        N = N + 1
        T = T + LEN(W$)
        P = INSTR(S$, " ")
    WEND
    IF LEN(S$) > 0 THEN N = N + 1
    DELAY 0
NEXT
PRINT N; T
