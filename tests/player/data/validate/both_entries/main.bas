PRINT "from main.bas" +
