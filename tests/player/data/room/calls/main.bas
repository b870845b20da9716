' Runs no SCREEN: the room's events still reach the routines. Each line is flushed at once, for
' the test that watches it.
SUB SEEN(P)
    PRINT "seen " + STR$(P.SLOT) + " " + P.NAME$ + " " + STR$(P.JOINED) + CHR$(10);
END SUB
SUB BOSS()
    PRINT "host " + STR$(ME.SLOT) + CHR$(10);
END SUB
CALL PLAYER SEEN() AS "p"
CALL HOST BOSS() AS "h"
DO
    YIELD
LOOP
