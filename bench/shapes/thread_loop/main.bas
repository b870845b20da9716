' A BASIC thread's SUB of nested FOR loops over a local while the program waits: 60,000,000 passes.
SUB WORKER()
    T = 0
    FOR R = 1 TO 6000
        FOR I = 1 TO 10000
            T = T + I * 2 - R
        NEXT
        DELAY 0
    NEXT
    TOTAL = T
    DONE = 1
END SUB
TOTAL = 0
DONE = 0
CALL THREAD WORKER() AS "worker"
WHILE DONE = 0
    DELAY 1
WEND
PRINT TOTAL
