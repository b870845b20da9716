' A SUB that updates one object of an array of objects, called for each entity: 200 objects
' moved for 60,000 frames (12,000,000 calls).
DIM P(200) AS OBJECT
FOR I = 0 TO 199
    P(I) = {x: I, v: I MOD 5 + 1}
NEXT
SUB MOVEP(I)
    P(I).x = P(I).x + P(I).v
    IF P(I).x > 1000 OR P(I).x < 0 THEN P(I).v = -P(I).v
END SUB
FOR F = 1 TO 60000
    FOR I = 0 TO 199
        CALL MOVEP(I)
    NEXT
    DELAY 0
NEXT
T = 0
FOR I = 0 TO 199
    T = T + P(I).x
NEXT
PRINT T
