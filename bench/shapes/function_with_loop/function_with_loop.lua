-- A FUNCTION that sums with a FOR loop over locals of its own, called in a loop: 3,000,000 calls.
local function SUMTO(N)
    local S = 0
    for K = 1, N do
        S = S + K * K
    end
    return S
end
local T = 0
for R = 1, 3000 do
    for I = 1, 1000 do
        T = T + SUMTO(10)
    end
end
print(T)
