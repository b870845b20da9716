-- The same switch as an if chain on the word: 9,000,000 passes.
local W = {[0] = "north", "south", "take", "look", "quit"}
local T = 0
for R = 1, 900 do
    for I = 0, 9999 do
        local C = W[I % 5]
        if C == "north" or C == "south" then
            T = T + 1
        elseif C == "take" then
            T = T + 2
        elseif C == "look" then
            T = T + 3
        else
            T = T - 1
        end
    end
end
print(string.format("%.0f", T))
