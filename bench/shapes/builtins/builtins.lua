-- math functions in arithmetic: floor, sqrt, abs and sin, 3,000,000 passes.
T = 0
for R = 1, 300 do
    for I = 1, 10000 do
        T = T + math.floor(math.sqrt(I) + math.abs(math.sin(I)) * 10)
    end
end
print(string.format("%.0f", T))
