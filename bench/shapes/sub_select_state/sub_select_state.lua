-- A function with an if chain on each entity's state, called for each entity: 200 entities'
-- state machines stepped through global tables for 40,000 frames (8,000,000 calls).
S, X = {}, {}
for I = 0, 199 do S[I] = I % 4; X[I] = 0 end
function THINK(I)
    local s = S[I]
    if s == 0 then
        X[I] = X[I] + 1
        if X[I] > 50 then S[I] = 1 end
    elseif s == 1 then
        X[I] = X[I] - 2
        if X[I] < 0 then S[I] = 2 end
    elseif s == 2 then
        S[I] = 3
    else
        S[I] = 0
    end
end
for F = 1, 40000 do
    for I = 0, 199 do THINK(I) end
end
T = 0
for I = 0, 199 do T = T + X[I] + S[I] end
print(string.format("%.0f", T))
