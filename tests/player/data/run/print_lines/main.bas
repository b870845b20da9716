PRINT "Hello"
PRINT "A"; "B"
PRINT "no line break";
