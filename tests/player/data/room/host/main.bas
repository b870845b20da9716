' The window shows what the host role did here: blue while CALL HOST has not run, green while
' this player is the host after it ran, red once the role went to another player.
CALLS = 0
SUB BOSS()
    CALLS = CALLS + 1
END SUB
CALL HOST BOSS() AS "boss"
SCREEN 640, 480
SHOWN = -1
DO
    C = 1
    IF CALLS > 0 THEN
        C = 4
        IF ME.ISHOST THEN C = 2
    END IF
    IF C <> SHOWN THEN
        CLS C
        SHOWN = C
    END IF
    YIELD
LOOP
