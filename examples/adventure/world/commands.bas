' What the player's commands do.

SUB Walk(direction$)
    target$ = rooms(here$)(LCASE$(direction$))
    IF target$ = "" THEN
        PRINT "You cannot go that way."
        EXIT SUB
    END IF
    IF target$ = "gate" THEN
        IF itemAt$ <> "carried" THEN
            PRINT "The gate is locked."
            EXIT SUB
        END IF
        won = 1
    END IF
    here$ = target$
    CALL Describe(here$)
END SUB

SUB Take()
    IF itemAt$ <> here$ THEN
        PRINT "There is nothing to take."
    ELSE
        PUSH carrying, itemName$
        itemAt$ = "carried"
        PRINT "Taken:"; itemName$
    END IF
END SUB
