-- A function that reads a global 2-D map guarded by its bounds: 6,000 sweeps of a 42 x 32 window.
local MAP = {}
for X = 0, 39 do
    MAP[X] = {}
    for Y = 0, 29 do MAP[X][Y] = 0 end
end
local function SOLID(X, Y)
    if X < 0 or Y < 0 or X >= 40 or Y >= 30 then return 1 end
    return MAP[X][Y]
end
for K = 0, 39 do
    MAP[K][0] = 1; MAP[K][29] = 1; MAP[K][K % 30] = 1
end
local T = 0
for R = 1, 6000 do
    for TY = -1, 30 do
        for TX = -1, 40 do
            T = T + SOLID(TX, TY)
        end
    end
end
print(string.format("%.0f", T))
