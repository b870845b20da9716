-- A function that loops with goto to a label of its body: 1,200,000 calls, 12,000,000 jumps.
function COUNTDOWN(N)
    local C = N
    ::again::
    C = C - 1
    T = T + C
    if C > 0 then goto again end
end

T = 0
for R = 1, 1200 do
    for I = 1, 1000 do
        COUNTDOWN(10)
    end
end
print(string.format("%.0f", T))
