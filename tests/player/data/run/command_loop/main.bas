DO
    INPUT "> "; C$
    PRINT "ok:"; C$
LOOP
