VELTONET
MAX PLAYERS 8
PLAYER DATA
score AS INTEGER
lives AS INTEGER
END PLAYER DATA
END VELTONET
PRINT "slot " + STR$(ME.SLOT) + " of " + STR$(VELTONET.MAXPLAYERS) + " in " + VELTONET.ROOMID$
last$ = ""
DO
    s$ = "players " + STR$(PLAYERS.COUNT) + " host " + STR$(ME.ISHOST)
    s$ = s$ + " score " + STR$(ME.SCORE) + " lives " + STR$(ME.LIVES)
    IF s$ <> last$ THEN
        PRINT s$
        last$ = s$
    END IF
    YIELD
LOOP
