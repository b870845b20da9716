-- The same state machines, a function per state called from an if chain on the state.
local S = {}
local X = {}
for I = 0, 199 do
    S[I] = I % 3
    X[I] = 0
end
local function WALK(I)
    X[I] = X[I] + 1
    if X[I] > 50 then S[I] = 1 end
end
local function BACK(I)
    X[I] = X[I] - 2
    if X[I] < 0 then S[I] = 2 end
end
local function THINK(I)
    local state = S[I]
    if state == 0 then
        WALK(I)
    elseif state == 1 then
        BACK(I)
    else
        S[I] = 0
    end
end
for F = 1, 40000 do
    for I = 0, 199 do
        THINK(I)
    end
end
local T = 0
for I = 0, 199 do
    T = T + X[I] + S[I]
end
print(string.format("%.0f", T))
