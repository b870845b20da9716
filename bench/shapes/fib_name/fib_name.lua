-- A recursive function that gives its result through a local: FIB(20) 1,000 times.
function FIB(N)
    local r
    if N < 2 then
        r = N
    else
        r = FIB(N - 1) + FIB(N - 2)
    end
    return r
end

T = 0
for K = 1, 1000 do
    T = T + FIB(20)
end
print(string.format("%.0f", T))
