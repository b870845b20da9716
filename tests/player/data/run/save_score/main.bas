N = 0
IF FILEEXISTS("score.txt") THEN N = VAL(LOADTEXT("score.txt"))
N = N + 1
SAVETEXT "score.txt", STR$(N)
PRINT "run"; N
