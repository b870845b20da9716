' A SUB that calls another SUB for each entity, as a game's update does: 200 entities moved
' through global arrays for 12,000 frames (2,400,000 inner calls).
DIM X(200) AS FLOAT
DIM VX(200) AS FLOAT
FOR I = 0 TO 199
    X(I) = I
    VX(I) = I MOD 5 + 1
NEXT

SUB MOVEONE(I)
    X(I) = X(I) + VX(I)
    IF X(I) > 1000 OR X(I) < 0 THEN VX(I) = -VX(I)
END SUB

SUB UPDATEALL()
    FOR I = 0 TO 199
        CALL MOVEONE(I)
    NEXT
END SUB

FOR F = 1 TO 12000
    CALL UPDATEALL()
    DELAY 0
NEXT
T = 0
FOR I = 0 TO 199
    T = T + X(I)
NEXT
PRINT T
