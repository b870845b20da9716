IMPORT "lib/broken"
PRINT "after"
