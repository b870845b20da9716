-- Recursive Fibonacci through FUNCTION calls: FIB(21) twenty times, 708,420 calls.
function FIB(N)
    if N < 2 then return N end
    return FIB(N - 1) + FIB(N - 2)
end

T = 0
for K = 1, 20 do
    T = T + FIB(21)
end
print(string.format("%.0f", T))
