-- A module table standing for the NAMESPACE; the SUB's BYREF parameter comes back as the result.
GEOM = {}

function GEOM.SQ(N)
    return N * N
end

function GEOM.CLIP(X)
    if X > 50 then return 50 end
    return X
end

function GEOM.BUMP(X, D)
    X = X + D
    return X
end

function GEOM.SUMSQ(N)
    local S = 0
    for K = 1, N do
        S = S + GEOM.SQ(K % 7)
    end
    return S
end

T = 0
for R = 1, 1500 do
    for I = 1, 5000 do
        V = GEOM.CLIP(I - 4950) + GEOM.SQ(I % 13)
        V = GEOM.BUMP(V, 3)
        T = T + V
    end
    T = T + GEOM.SUMSQ(5000)
end
print(string.format("%.0f", T))
