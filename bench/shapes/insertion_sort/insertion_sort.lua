-- an insertion sort, its inner while testing a cell: 1,000 sorts of 200 cells.
local A = {}
local C = 0
for R = 1, 1000 do
    for K = 0, 199 do
        A[K] = (K * 7919 + R * 31) % 1000
    end
    for I = 1, 199 do
        local KEY = A[I]
        local J = I - 1
        while J >= 0 and A[J] > KEY do
            A[J + 1] = A[J]
            J = J - 1
        end
        A[J + 1] = KEY
    end
    C = C + A[0] + A[100] + A[199]
end
print(C)
