' A recursive SUB called with CALL, its parameters BYREF by default (Hanoi): 5,242,560 calls.
MOVES = 0
SUB HANOI(N, A, B, C)
    IF N = 0 THEN EXIT SUB
    CALL HANOI(N - 1, A, C, B)
    MOVES = MOVES + 1
    CALL HANOI(N - 1, C, B, A)
END SUB
FOR R = 1 TO 320
    CALL HANOI(13, 1, 2, 3)
    DELAY 0
NEXT
PRINT MOVES
