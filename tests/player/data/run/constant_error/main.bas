' A constant cannot change.
CONST LIMIT = 3
LIMIT = 4
