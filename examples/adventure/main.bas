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
                PRINT "You carry: "; thing
            NEXT
        CASE "QUIT"
            GOTO farewell
    END SELECT
    IF won THEN EXIT DO
LOOP

PRINT "You opened the gate in "; turns; " turns. Well done!"
END

farewell:
PRINT "Goodbye, adventurer."
