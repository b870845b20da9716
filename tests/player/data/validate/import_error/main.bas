' The game's main file
' pulls in a broken helper
IMPORT "lib/broken"
PRINT "after"
