-- pairs tested for overlap with abs of cell differences anded in a double for: 7,965,000 tests.
local CX, CY = {}, {}
local HITS = 0
for F = 1, 4500 do
    for K = 0, 59 do
        CX[K] = (K * 37 + F * 3) % 200
        CY[K] = (K * 53 + F) % 150
    end
    for I = 0, 58 do
        for J = I + 1, 59 do
            if math.abs(CX[I] - CX[J]) < 16 and math.abs(CY[I] - CY[J]) < 16 then HITS = HITS + 1 end
        end
    end
end
print(HITS)
