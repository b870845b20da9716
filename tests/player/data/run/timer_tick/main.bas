count = 0
SUB Tick()
    count = count + 1
END SUB
CALL TIMER Tick() EVERY 5 MILLISECONDS AS "tick"
FOR i = 1 TO 5
    YIELD
NEXT i
PRINT "main done"
