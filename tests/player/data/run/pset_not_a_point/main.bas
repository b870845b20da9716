PRINT "before"
PSET 5
PRINT "after"
