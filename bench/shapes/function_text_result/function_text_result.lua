-- The same padding, a local function returning the text.
local function PAD(S, N)
    while #S < N do
        S = " " .. S
    end
    return S
end
local T = 0
for R = 1, 500 do
    for I = 1, 1000 do
        T = T + #PAD(tostring(I % 1000), 6)
    end
end
print(string.format("%.0f", T))
