-- Functions standing for SUBs with a BYREF parameter: the new value comes back as the result.
function BUMP(X, D)
    X = X + D
    return X
end

function CLAMP(X, LO, HI)
    if X < LO then X = LO end
    if X > HI then X = HI end
    return X
end

T = 0
for R = 1, 900 do
    for I = 1, 5000 do
        V = I % 100
        V = BUMP(V, 7)
        V = CLAMP(V, 10, 90)
        T = T + V
    end
end
print(string.format("%.0f", T))
