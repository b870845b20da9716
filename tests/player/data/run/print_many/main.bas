FOR i = 1 TO 20000
    PRINT "line "; i
NEXT i
PRINT "done"
