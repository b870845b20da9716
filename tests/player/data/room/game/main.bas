VELTONET
MAX PLAYERS 8
PLAYER DATA
score AS INTEGER
lives AS INTEGER
END PLAYER DATA
END VELTONET
' Each line ends with its own line break and is flushed at once, for the test that watches it.
PRINT "slot " + STR$(ME.SLOT) + " of " + STR$(VELTONET.MAXPLAYERS) + " in " + VELTONET.ROOMID$ + CHR$(10);
last$ = ""
DO
    s$ = "players " + STR$(PLAYERS.COUNT) + " host " + STR$(ME.ISHOST)
    s$ = s$ + " score " + STR$(ME.SCORE) + " lives " + STR$(ME.LIVES)
    IF s$ <> last$ THEN
        PRINT s$ + CHR$(10);
        last$ = s$
    END IF
    YIELD
LOOP
