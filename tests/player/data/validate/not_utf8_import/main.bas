IMPORT "lib/text"
PRINT 1
