-- The same choice as an if chain on the selector: 15,000,000 passes.
T = 0
for R = 1, 1500 do
    for I = 1, 10000 do
        local S = I % 12
        if S == 0 then
            T = T + 5
        elseif S == 1 or S == 2 then
            T = T + 1
        elseif S >= 3 and S <= 6 then
            T = T + 2
        elseif S > 9 then
            T = T - 1
        else
            T = T + 3
        end
    end
end
print(string.format("%.0f", T))
