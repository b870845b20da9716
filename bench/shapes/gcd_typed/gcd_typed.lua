-- a function of two integers looping with while over % (Euclid): 2,000,000 calls.
local function GCD(A, B)
    while B ~= 0 do
        local T = A % B
        A = B
        B = T
    end
    return A
end
local S = 0
for R = 1, 2000 do
    for I = 1, 1000 do
        S = S + GCD(I, R + 17)
    end
end
print(S)
