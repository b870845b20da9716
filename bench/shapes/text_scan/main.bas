' Words counted by scanning a line a character at a time, each WHILE testing MID$ against a
' space beside the index's bound: 40,000 scans of a 59-character line.
S$ = "the quick brown fox jumps over the lazy dog again and again"
L = LEN(S$)
W = 0
FOR R = 1 TO 40000
    I = 1
    WHILE I <= L
        WHILE I <= L AND MID$(S$, I, 1) = " "
            I = I + 1
        WEND
        IF I <= L THEN W = W + 1
        WHILE I <= L AND MID$(S$, I, 1) <> " "
            I = I + 1
        WEND
    WEND
    DELAY 0
NEXT
PRINT W
