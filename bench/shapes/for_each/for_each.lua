-- FOR EACH over a 1,000-cell array, each element added in: 12,000,000 passes.
local A = {}
for I = 0, 999 do A[I + 1] = I % 13 end
local T = 0
for R = 1, 12000 do
    for _, V in ipairs(A) do T = T + V * 2 end
end
print(string.format("%.0f", T))
