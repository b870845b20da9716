IMPORT "helpers/missing"
X = 1
