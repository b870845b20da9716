-- The same loops, the test calling a local function.
local function SQ(X)
    return X * X
end
local T = 0
for R = 1, 300000 do
    local J = 0
    while SQ(J) < 400 do
        J = J + 1
    end
    T = T + J
end
print(string.format("%.0f", T))
