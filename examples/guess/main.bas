' Guess the number: the player has a few tries to find a secret number.
IMPORT "lib/text"

CONST LOWEST = 1
CONST HIGHEST = 100
CONST TRIES = 7

RANDOMIZE
secret = INT(RND * HIGHEST) + LOWEST
CALL Banner("GUESS THE NUMBER")
PRINT "I am thinking of a number from"; LOWEST; "to"; STR$(HIGHEST) + "."

attempt = 0
found = 0
DO WHILE attempt < TRIES AND found = 0
    attempt = attempt + 1
    INPUT "Your guess? ", guess
    SELECT CASE guess
        CASE IS < LOWEST, IS > HIGHEST
            PRINT "That is outside the range!"
        CASE secret
            found = 1
        CASE secret - 5 TO secret + 5
            PRINT Hint$(guess, secret); "- and you are close!"
        CASE ELSE
            PRINT Hint$(guess, secret)
    END SELECT
LOOP

IF found THEN
    PRINT "Got it in"; attempt; Plural$(attempt, "try", "tries") + "!"
ELSEIF attempt >= TRIES THEN
    PRINT "Out of tries. The number was"; STR$(secret) + "."
END IF

' In a window the last words stay until a key or a click, ten seconds at most. FPS counts the
' frames a window shows: on the terminal it stays 0 and the run ends at once.
YIELD
IF FPS > 0 THEN
    FOR waited = 1 TO 600
        IF INKEY$ <> "" OR MOUSEDOWN(0) THEN EXIT FOR
        YIELD
    NEXT waited
END IF
