-- A function of ifs and returns called from a loop with expressions as arguments: 6,000,000
-- calls.
function CLAMP(V, LO, HI)
    if V < LO then return LO end
    if V > HI then return HI end
    return V
end

T = 0
for R = 1, 600 do
    for I = 1, 10000 do
        T = T + CLAMP(I * 0.01 - 20, -10, 10)
    end
end
print(string.format("%.0f", T))
