PRINT "start"
WHILE 1
    PRINT "forever"
