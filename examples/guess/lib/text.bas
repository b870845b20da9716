' Small text helpers shared by the guessing game.

SUB Banner(title$)
    PRINT STRING$(LEN(title$) + 4, "*")
    PRINT "*"; title$; "*"
    PRINT STRING$(LEN(title$) + 4, "*")
END SUB

FUNCTION Plural$(count, one$, many$)
    IF count = 1 THEN RETURN one$
    RETURN many$
END FUNCTION

FUNCTION Hint$(guess, secret)
    IF guess < secret THEN RETURN "Higher" ELSE RETURN "Lower"
END FUNCTION
