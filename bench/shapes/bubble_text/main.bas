' A bubble sort of a text array, its cells compared and swapped through a text: 600 rounds of 200 cells.
DIM N(200) AS STRING
C = 0
FOR R = 1 TO 600
    FOR K = 0 TO 199
        N(K) = CHR$(65 + (K * 7 + R) MOD 26) + CHR$(65 + (K * 13) MOD 26) + CHR$(48 + K MOD 10)
    NEXT
    FOR I = 0 TO 198
        FOR J = 0 TO 198 - I
            IF N(J) > N(J + 1) THEN
                TMP$ = N(J)
                N(J) = N(J + 1)
                N(J + 1) = TMP$
            END IF
        NEXT
    NEXT
    C = C + ASC(N(0)) + ASC(N(199)) + ASC(MID$(N(100), 2, 1))
    DELAY 0
NEXT
PRINT C
