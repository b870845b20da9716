PRINT "hi"
