' Array-of-objects update loop, like a game's entity update: 1,000 entities moved for 1,600
' frames, bouncing at the edges of a 640 by 480 field.
DIM ent(1000) AS OBJECT
FOR i = 0 TO 999
    ent(i) = {x: i MOD 640, y: i MOD 480, vx: i MOD 7 - 3, vy: i MOD 5 - 2}
NEXT
FOR frame = 1 TO 1600
    FOR i = 0 TO 999
        ent(i).x = ent(i).x + ent(i).vx
        ent(i).y = ent(i).y + ent(i).vy
        IF ent(i).x < 0 OR ent(i).x > 639 THEN ent(i).vx = -ent(i).vx
        IF ent(i).y < 0 OR ent(i).y > 479 THEN ent(i).vy = -ent(i).vy
    NEXT
    DELAY 0
NEXT
total = 0
FOR i = 0 TO 999
    total = total + ent(i).x + ent(i).y
NEXT
PRINT total
