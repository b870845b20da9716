-- A function that reads entities' cells, as a collision test does: the pairs of 100 entities
-- tested against one, 24,000 frames.
X, Y = {}, {}
for I = 0, 99 do
    X[I] = I * 7 % 100
    Y[I] = I * 13 % 100
end

function NEAR(I, J)
    local DX = X[I] - X[J]
    local DY = Y[I] - Y[J]
    return DX * DX + DY * DY < 400
end

HITS = 0
for F = 1, 24000 do
    for I = 1, 99 do
        if NEAR(0, I) then HITS = HITS + 1 end
    end
end
print(HITS)
