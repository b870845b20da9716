' needs a helper that is not there
IMPORT "helpers/missing"
