-- The same growth of the cells of a table of strings: 2,400 rounds of 100 cells to 20 characters.
local N = {}
local T = 0
for R = 1, 2400 do
    for I = 0, 99 do N[I] = "" end
    for J = 1, 20 do
        for I = 0, 99 do
            N[I] = N[I] .. "x"
            if #N[I] > 10 then T = T + 1 end
        end
    end
end
print(string.format("%.0f", T))
