PRINT "log"
OPEN "log.txt" FOR OUTPUT AS #300
