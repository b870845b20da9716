-- if / elseif / else blocks and a one-line if in a loop: 12,000,000 passes.
T = 0
for R = 1, 1200 do
    for I = 1, 10000 do
        M = I % 7
        if M == 0 then
            T = T + 1
        elseif M < 3 then
            T = T + 2
        elseif M < 5 then
            T = T - 1
        else
            T = T + M
        end
        if T > 100000 then T = T - 100000 end
    end
end
print(string.format("%.0f", T))
