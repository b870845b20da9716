IMPORT "./loop"
PRINT 2
