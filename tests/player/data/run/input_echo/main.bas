INPUT "Name"; n$
PRINT "Hi "; n$
INPUT a$
PRINT "["; a$; "]"
INPUT b$
PRINT "["; b$; "]"
