' A FUNCTION of IFs and RETURNs that returns its parameter, given a MOD result (an Integer), as
' a clamp of a cell's index or a dice roll is: 10,000,000 calls.
FUNCTION CLIP(V)
    IF V > 45 THEN RETURN 45
    IF V < 5 THEN RETURN 5
    RETURN V
END FUNCTION

T = 0
FOR R = 1 TO 1000
    FOR I = 1 TO 10000
        T = T + CLIP(I MOD 90)
    NEXT
    DELAY 0
NEXT
PRINT T
