-- for, while and repeat loops nested, one left with break: 600,000 passes of the outer body.
T = 0
for R = 1, 600 do
    for I = 1, 1000 do
        J = 0
        while J < 20 do
            J = J + 1
            T = T + J
        end
        repeat
            J = J - 3
            if J < 5 then break end
        until false
        T = T + J
    end
end
print(string.format("%.0f", T))
