X = 1
Y = 2
Z = (X +
