' A recursive FUNCTION over texts, its result by name: a word reversed by taking its first
' character off and reversing the rest, 100,000 times an 11-character text.
FUNCTION REV$(S$)
    IF LEN(S$) <= 1 THEN
        REV$ = S$
    ELSE
        REV$ = REV$(MID$(S$, 2, LEN(S$))) + LEFT$(S$, 1)
    END IF
END FUNCTION
T = 0
FOR R = 1 TO 100000
    A$ = REV$("hello world")
    T = T + LEN(A$)
    IF R MOD 1000 = 0 THEN DELAY 0
NEXT
PRINT T; A$
