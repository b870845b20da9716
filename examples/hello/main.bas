' Hello: one line of text. In a window it stays until a key or a click, ten seconds at most;
' on the terminal the run ends at once.
PRINT "Hello from VeltoPlayer!"

' FPS counts the frames a window shows: on the terminal it stays 0.
YIELD
IF FPS > 0 THEN
    FOR waited = 1 TO 600
        IF INKEY$ <> "" OR MOUSEDOWN(0) THEN EXIT FOR
        YIELD
    NEXT waited
END IF
