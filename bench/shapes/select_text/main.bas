' A command switch: a word from a text array, SELECT CASE over text CASE values: 9,000,000 passes.
DIM W(5) AS STRING
W(0) = "north": W(1) = "south": W(2) = "take": W(3) = "look": W(4) = "quit"
T = 0
FOR R = 1 TO 900
    FOR I = 0 TO 9999
        C$ = W(I MOD 5)
        SELECT CASE C$
            CASE "north", "south"
                T = T + 1
            CASE "take"
                T = T + 2
            CASE "look"
                T = T + 3
            CASE ELSE
                T = T - 1
        END SELECT
    NEXT
    DELAY 0
NEXT
PRINT T
