-- A 1-D array updated from its previous cell: 12,000,000 cell writes.
A = {}
for I = 0, 10001 do A[I] = 0 end
T = 0
for R = 1, 1200 do
    for I = 1, 10000 do
        A[I] = A[I - 1] + I % 13
    end
    T = T + A[10000]
end
print(string.format("%.0f", T))
