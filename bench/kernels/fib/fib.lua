-- Recursive Fibonacci through FUNCTION calls: FIB(21) 200 times, 7,084,200 calls.
function FIB(N)
    if N < 2 then return N end
    return FIB(N - 1) + FIB(N - 2)
end

T = 0
for K = 1, 200 do
    T = T + FIB(21)
end
print(string.format("%.0f", T))
