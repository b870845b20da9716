-- Array-of-objects update loop, like a game's entity update: 1,000 entities moved for 1,600
-- frames, bouncing at the edges of a 640 by 480 field.
ent = {}
for i = 0, 999 do
    ent[i] = {x = i % 640, y = i % 480, vx = i % 7 - 3, vy = i % 5 - 2}
end
for frame = 1, 1600 do
    for i = 0, 999 do
        ent[i].x = ent[i].x + ent[i].vx
        ent[i].y = ent[i].y + ent[i].vy
        if ent[i].x < 0 or ent[i].x > 639 then ent[i].vx = -ent[i].vx end
        if ent[i].y < 0 or ent[i].y > 479 then ent[i].vy = -ent[i].vy end
    end
end
total = 0
for i = 0, 999 do
    total = total + ent[i].x + ent[i].y
end
print(string.format("%.0f", total))
