-- A 2-D array (a table of tables) updated from its neighbours: 8,820,900 cell writes.
G = {}
for X = 0, 100 do
    G[X] = {}
    for Y = 0, 100 do G[X][Y] = 0 end
end
for R = 1, 900 do
    for Y = 1, 99 do
        for X = 1, 99 do
            G[X][Y] = (G[X - 1][Y] + G[X][Y - 1] + X + Y) % 1000
        end
    end
end
print(string.format("%.0f", G[99][99] + G[50][7]))
