-- Small functions of two parameters called from a loop: 12,000,000 calls.
function HYP(A, B)
    return A * A + B * B
end

function MIDDLE(A, B)
    return (A + B) / 2
end

T = 0
for R = 1, 600 do
    for I = 1, 10000 do
        T = T + HYP(I % 10, 3) - MIDDLE(I, 2)
    end
end
print(string.format("%.0f", T))
