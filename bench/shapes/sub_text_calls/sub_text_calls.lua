-- The same line filling, a function over globals.
local W = {[0] = "north", "south", "take", "look", "quit"}
LN = ""
N = 0
local function ADDWORD(A)
    LN = LN .. A .. " "
    if #LN > 60 then
        LN = ""
        N = N + 1
    end
end
for R = 1, 200 do
    for I = 1, 10000 do
        ADDWORD(W[I % 5])
    end
end
print(string.format("%.0f", N))
