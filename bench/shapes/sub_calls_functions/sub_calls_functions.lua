-- Functions standing for SUBs with a BYREF parameter: the new value comes back as the result.
function SQ(X)
    return X * X
end

function CLAMP(V, LO, HI)
    if V < LO then return LO end
    if V > HI then return HI end
    return V
end

function MOVE(X, V)
    X = CLAMP(X + V, 0, 100)
    return X
end

function SCORE(D)
    S = S + SQ(D) - SQ(D - 1)
end

X = 50
S = 0
T = 0
for R = 1, 600 do
    for I = 1, 5000 do
        X = MOVE(X, I % 7 - 3)
        SCORE(X * 0.5)
        T = T + X
    end
end
print(string.format("%.0f", T + S))
