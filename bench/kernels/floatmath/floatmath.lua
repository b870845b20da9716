-- Nested-loop float math: SIN and SQR over a 3,000 by 1,000 grid.
T = 0
for I = 1, 3000 do
    X = I * 0.001
    for J = 1, 1000 do
        T = T + math.sin(X * J) * math.sqrt(J + X)
    end
end
print(string.format("%.0f", math.floor(T * 1000)))
