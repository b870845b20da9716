CREATE MAP("huge.json") AS LAYER 1
PRINT "not reached"
