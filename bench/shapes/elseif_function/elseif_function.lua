-- A function of one if/elseif/else chain whose branches return a number: 12,000,000 calls.
function GRADE(K)
    if K < 2 then
        return 1
    elseif K < 4 then
        return 2
    elseif K < 6 then
        return 3
    else
        return 4
    end
end

T = 0
for R = 1, 1200 do
    for I = 1, 10000 do
        T = T + GRADE(I % 8)
    end
end
print(string.format("%.0f", T))
