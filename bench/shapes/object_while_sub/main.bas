' Objects updated in a WHILE loop inside a SUB: 300 falling balls for 12,000 frames.
DIM B(300) AS OBJECT
FOR I = 0 TO 299
    B(I) = {y: I, vy: 0}
NEXT

SUB PHYSICS()
    I = 0
    WHILE I < 300
        B(I).vy = B(I).vy + 1
        B(I).y = B(I).y + B(I).vy
        IF B(I).y > 400 THEN
            B(I).y = 400
            B(I).vy = 0 - B(I).vy \ 2
        END IF
        I = I + 1
    WEND
END SUB

FOR F = 1 TO 12000
    CALL PHYSICS()
    DELAY 0
NEXT
T = 0
FOR I = 0 TO 299
    T = T + B(I).y + B(I).vy
NEXT
PRINT T
