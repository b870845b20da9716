-- The same split, string.find finding each space and string.sub taking the parts.
N = 0
T = 0
for R = 1, 100000 do
    local S = "take the lamp and go north then look"
    local P = string.find(S, " ", 1, true)
    while P do
        local W = string.sub(S, 1, P - 1)
        S = string.sub(S, P + 1)
        N = N + 1
        T = T + #W
        P = string.find(S, " ", 1, true)
    end
    if #S > 0 then N = N + 1 end
end
print(string.format("%.0f %.0f", N, T))
