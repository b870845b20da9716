CREATE MAP("maps/level.json") AS LAYER 2, SPEED 30
SET LAYER 2
SET SCROLL (8, 0)
out$ = STR$(MAPWIDTH(2)) + "x" + STR$(MAPHEIGHT(2))
out$ = out$ + " tile " + STR$(MAPTILE(3, 1, 2)) + " under " + STR$(MAPTILE(2, 0, 2, 1))
out$ = out$ + " meta " + MAPMETA$(1, 1, 2) + " col " + STR$(MAPTILEX(10, 2))
FOR MAPDATA LAYER 2 (0, 0)-(9, 9) AS x, y, m$, t
    out$ = out$ + " " + STR$(x) + "," + STR$(y) + "=" + STR$(t) + m$
NEXT MAPDATA
SAVETEXT "result.txt", out$
