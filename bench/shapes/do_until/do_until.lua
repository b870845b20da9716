-- A repeat ... until of two statements, its test a variable against a number: 10,000,000 passes.
T = 0
for R = 1, 1000 do
    I = 0
    repeat
        I = I + 1
        T = T + I * 2
    until I >= 10000
end
print(string.format("%.0f", T))
