-- A function that moves an entity and keeps global tallies, called for 200 entities for
-- 12,000 frames.
X, VX = {}, {}
SCORE, BOUNCES = 0, 0
for I = 0, 199 do
    X[I] = I
    VX[I] = I % 5 + 1
end

function MOVEONE(I)
    X[I] = X[I] + VX[I]
    if X[I] > 1000 or X[I] < 0 then
        VX[I] = -VX[I]
        BOUNCES = BOUNCES + 1
    end
    SCORE = SCORE + VX[I]
end

for F = 1, 12000 do
    for I = 0, 199 do MOVEONE(I) end
end
print(string.format("%.0f %d", SCORE, BOUNCES))
