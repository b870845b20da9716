' Sieve of Eratosthenes on an array, four times: the primes below 1,000,000, marked in chunks
' of at most 20,000 cells and counted in chunks of 20,000 (0 and 1 are not primes).
N = 1000000
C = 0
FOR R = 1 TO 4
    DIM A(N + 1) AS INTEGER
    FOR I = 2 TO 1000
        IF A(I) = 0 THEN
            FOR B = I * I TO N STEP I * 20000
                E = B + I * 19999
                IF E > N THEN E = N
                FOR J = B TO E STEP I
                    A(J) = 1
                NEXT
                DELAY 0
            NEXT
        END IF
    NEXT
    C = C - 2
    FOR B = 0 TO N - 1 STEP 20000
        FOR I = B TO B + 19999
            IF A(I) = 0 THEN C = C + 1
        NEXT
        DELAY 0
    NEXT
NEXT
PRINT C
