-- Arithmetic FOR loop: 15,000,000 passes in 500 chunks of 30,000.
S = 0
for J = 1, 500 do
    for I = 1, 30000 do
        S = S + I * 2 - J
    end
end
print(string.format("%.0f", S))
