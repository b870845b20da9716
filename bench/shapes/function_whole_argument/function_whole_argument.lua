-- A function of ifs and returns that returns its parameter, given an integer remainder:
-- 10,000,000 calls.
function CLIP(V)
    if V > 45 then return 45 end
    if V < 5 then return 5 end
    return V
end

T = 0
for R = 1, 1000 do
    for I = 1, 10000 do
        T = T + CLIP(I % 90)
    end
end
print(string.format("%.0f", T))
