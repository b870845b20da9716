-- The CASE choice as an if chain on the parameter, each branch giving the result: 12,000,000 calls.
function SCORE(K)
    if K == 0 then
        return 10
    elseif K == 1 or K == 2 then
        return 20
    elseif K >= 3 and K <= 5 then
        return 30
    else
        return 1
    end
end

T = 0
for R = 1, 1200 do
    for I = 1, 10000 do
        T = T + SCORE(I % 8)
    end
end
print(string.format("%.0f", T))
