-- Strings joined with .., sliced with string.sub, measured with # and compared.
T = 0
for R = 1, 900 do
    S = ""
    for I = 1, 300 do
        S = S .. string.char(65 + I % 26)
    end
    for I = 1, 3000 do
        local at = I % 290 + 1
        P = string.sub(S, at, at + 4)
        if P < "M" then
            T = T + #P
        else
            T = T + 1
        end
    end
end
print(string.format("%.0f", T))
