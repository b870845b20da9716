-- A loop without tests, left by break from a one-line if: 10,000,000 passes.
T = 0
for R = 1, 1000 do
    I = 0
    while true do
        I = I + 1
        if I > 10000 then break end
        T = T + I
    end
end
print(string.format("%.0f", T))
