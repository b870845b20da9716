-- a bubble sort of numbers that % made: 1,200 sorts of 200 cells.
local A = {}
local C = 0
for R = 1, 1200 do
    for K = 0, 199 do
        A[K] = (K * 7919 + R * 31) % 1000
    end
    for I = 0, 198 do
        for J = 0, 198 - I do
            if A[J] > A[J + 1] then
                local TMP = A[J]
                A[J] = A[J + 1]
                A[J + 1] = TMP
            end
        end
    end
    C = C + A[0] + A[100] + A[199]
end
print(C)
