-- a linear search left by break inside an if block: 96,000 searches of up to 1,000 cells.
local K = {}
for I = 0, 999 do
    K[I] = (I * 7919) % 1000
end
local T = 0
for R = 1, 960 do
    for Q = 0, 99 do
        local WANT = (Q * 31 + R) % 1000
        local FOUND = -1
        for I = 0, 999 do
            if K[I] == WANT then
                FOUND = I
                break
            end
        end
        T = T + FOUND
    end
end
print(T)
