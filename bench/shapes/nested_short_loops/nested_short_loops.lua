-- Short loops inside loops: the neighbours of every cell of a 40 x 30 grid (tables of tables)
-- counted by a double for of three passes each, with bounds tests: 2,880,000 inner passes.
G, N = {}, {}
for X = 0, 40 do
    G[X], N[X] = {}, {}
    for Y = 0, 30 do G[X][Y] = 0; N[X][Y] = 0 end
end
for Y = 0, 29 do
    for X = 0, 39 do
        if (X * 7 + Y * 13) % 3 == 0 then G[X][Y] = 1 end
    end
end
for F = 1, 800 do
    for Y = 0, 29 do
        for X = 0, 39 do
            C = 0
            for DY = -1, 1 do
                for DX = -1, 1 do
                    if DX ~= 0 or DY ~= 0 then
                        NX = X + DX
                        NY = Y + DY
                        if NX >= 0 and NX < 40 and NY >= 0 and NY < 30 then C = C + G[NX][NY] end
                    end
                end
            end
            N[X][Y] = C
        end
    end
    for Y = 0, 29 do
        for X = 0, 39 do
            if N[X][Y] == 3 or (N[X][Y] == 2 and G[X][Y] == 1) then G[X][Y] = 1 else G[X][Y] = 0 end
        end
    end
end
T = 0
for Y = 0, 29 do
    for X = 0, 39 do T = T + G[X][Y] end
end
print(string.format("%.0f", T))
