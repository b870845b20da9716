IMPORT "lib/util"
IMPORT "lib/score"
PRINT "Total: "; ADD(2, 3)
