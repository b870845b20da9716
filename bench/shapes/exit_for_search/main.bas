' A linear search left by EXIT FOR inside an IF block: 96,000 searches of up to 1,000 cells.
DIM K(1000) AS INTEGER
FOR I = 0 TO 999
    K(I) = (I * 7919) MOD 1000
NEXT
T = 0
FOR R = 1 TO 960
    FOR Q = 0 TO 99
        WANT = (Q * 31 + R) MOD 1000
        FOUND = -1
        FOR I = 0 TO 999
            IF K(I) = WANT THEN
                FOUND = I
                EXIT FOR
            END IF
        NEXT
        T = T + FOUND
    NEXT
    DELAY 0
NEXT
PRINT T
