-- A loop made with goto to a label of a for body at the top level: 20,000,000 jumps.
local T = 0
for R = 1, 2000 do
    local I = 0
::top::
    I = I + 1
    T = T + I % 7
    if I < 10000 then goto top end
end
print(T)
