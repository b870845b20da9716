SUB Spin()
    DO
        YIELD
    LOOP
END SUB
CALL THREAD Spin() AS "spin"
FOR i = 1 TO 5
    YIELD
NEXT i
PRINT "main done"
