-- The same reversal, string.sub taking the first character and the rest.
local function REV(S)
    if #S <= 1 then return S end
    return REV(string.sub(S, 2)) .. string.sub(S, 1, 1)
end
T = 0
local A
for R = 1, 100000 do
    A = REV("hello world")
    T = T + #A
end
print(string.format("%.0f %s", T, A))
