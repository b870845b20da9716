-- A recursive function that returns with return: FIB(20) 1,000 times.
function FIB(N)
    if N < 2 then return N end
    return FIB(N - 1) + FIB(N - 2)
end

T = 0
for K = 1, 1000 do
    T = T + FIB(20)
end
print(string.format("%.0f", T))
