IMPORT "lib/count"
PRINT "done"
