REM Hangman: guess the hidden word one letter at a time.

SUB Reveal(letter$)
    updated$ = ""
    FOR k = 1 TO LEN(hidden$)
        IF MID$(hidden$, k, 1) = letter$ THEN
            updated$ = updated$ + letter$
        ELSE
            updated$ = updated$ + MID$(guessed$, k, 1)
        END IF
    NEXT
    guessed$ = updated$
END SUB

DATA "words"
"PLAYER", "BASIC", "SPRITE"
"JOYSTICK", "PIXEL", "CARTRIDGE"
END DATA

DIM words(6) AS STRING
OPEN DATA "words" AS #1
FOR i = 0 TO 5
    READ #1, word$
    words(i) = word$
NEXT i
CLOSE #1

RANDOMIZE
hidden$ = words(INT(RND * 6))
guessed$ = STRING$(LEN(hidden$), "_")
misses = 0
CONST MAXMISSES = 6

WHILE misses < MAXMISSES AND guessed$ <> hidden$
    PRINT guessed$; "  misses:"; STR$(misses) + "/" + STR$(MAXMISSES)
    INPUT "Letter? ", letter$
    letter$ = UCASE$(LEFT$(letter$, 1))
    IF letter$ = "" THEN EXIT WHILE
    IF INSTR(hidden$, letter$) = 0 THEN
        misses = misses + 1
        PRINT "No"; letter$ + "."
    ELSE
        CALL Reveal(letter$)
    END IF
WEND

IF guessed$ = hidden$ THEN PRINT "You saved the day:"; hidden$ ELSE PRINT "The word was"; hidden$

' In a window the last words stay until a key or a click, ten seconds at most. FPS counts the
' frames a window shows: on the terminal it stays 0 and the run ends at once.
YIELD
IF FPS > 0 THEN
    FOR waited = 1 TO 600
        IF INKEY$ <> "" OR MOUSEDOWN(0) THEN EXIT FOR
        YIELD
    NEXT waited
END IF
