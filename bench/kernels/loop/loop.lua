-- Arithmetic FOR loop: 3,000,000 passes in 100 chunks of 30,000.
S = 0
for J = 1, 100 do
    for I = 1, 30000 do
        S = S + I * 2 - J
    end
end
print(string.format("%.0f", S))
