PSET (10, 20), 4
LINE (0, 0)-(5, 5), 2, BF
CLS
PRINT "still here"
