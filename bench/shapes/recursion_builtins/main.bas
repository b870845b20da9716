' A recursive FUNCTION that calls math builtins at each level: SQR of its arguments' sum, and
' INT and MOD for the next level's argument; 17 levels a call, 1,000,000 calls.
FUNCTION WALK(N, X)
    IF N = 0 THEN RETURN X
    RETURN SQR(X + N) + WALK(N - 1, INT(X * 7) MOD 13)
END FUNCTION

T = 0
FOR K = 1 TO 1000000
    T = T + WALK(16, K MOD 10)
    IF K MOD 1000 = 0 THEN DELAY 0
NEXT
PRINT INT(T)
