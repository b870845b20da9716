X = 1
END
CONST A = 1
A = 2
