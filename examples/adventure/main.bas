' A tiny text adventure: walk between rooms, pick up the key, open the gate.
IMPORT "world/rooms"
IMPORT "world/commands"

here$ = "hall"
carrying = []
turns = 0

CALL Describe(here$)
DO
    INPUT "> ", command$
    command$ = UCASE$(TRIM$(command$))
    IF command$ = "" THEN EXIT DO
    turns = turns + 1
    SELECT CASE command$
        CASE "N", "S", "E", "W"
            CALL Walk(command$)
        CASE "LOOK":
            CALL Describe(here$)
        CASE "TAKE"
            CALL Take()
        CASE "INVENTORY", "I"
            FOR EACH thing IN carrying
                PRINT "You carry:"; thing
            NEXT
        CASE "QUIT"
            EXIT DO
    END SELECT
    IF won THEN EXIT DO
LOOP

IF won THEN PRINT "You opened the gate in"; turns; "turns. Well done!" ELSE PRINT "Goodbye, adventurer."

' In a window the last words stay until a key or a click, ten seconds at most. FPS counts the
' frames a window shows: on the terminal it stays 0 and the run ends at once.
YIELD
IF FPS > 0 THEN
    FOR waited = 1 TO 600
        IF INKEY$ <> "" OR MOUSEDOWN(0) THEN EXIT FOR
        YIELD
    NEXT waited
END IF
