-- A function that updates one table of an array of tables, called for each entity: 200
-- tables moved for 60,000 frames (12,000,000 calls).
P = {}
for I = 0, 199 do P[I] = {x = I, v = I % 5 + 1} end
function MOVEP(I)
    P[I].x = P[I].x + P[I].v
    if P[I].x > 1000 or P[I].x < 0 then P[I].v = -P[I].v end
end
for F = 1, 60000 do
    for I = 0, 199 do MOVEP(I) end
end
T = 0
for I = 0, 199 do T = T + P[I].x end
print(string.format("%.0f", T))
