-- String building and slicing: a 5,000-character text built one character at a time, 40 times,
-- then 1,200,000 slices of it taken with MID$ and summed through ASC and LEN.
for R = 1, 40 do
    S = ""
    for I = 1, 5000 do
        S = S .. string.char(65 + I % 26)
    end
end
T = 0
for B = 0, 1199999, 20000 do
    for I = B, B + 19999 do
        P = string.sub(S, I % 4990 + 1, I % 4990 + 8)
        T = T + string.byte(P) + #P
    end
end
print(string.format("%.0f", T))
