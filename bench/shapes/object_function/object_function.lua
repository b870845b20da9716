-- An array of tables updated through a function: 500 objects for 9,000 frames.
P = {}
for I = 0, 499 do
    P[I] = {x = I, v = I % 7 - 3}
end

function MOVED(X, V)
    return X + V
end

for F = 1, 9000 do
    for I = 0, 499 do
        P[I].x = MOVED(P[I].x, P[I].v)
        if P[I].x < 0 or P[I].x > 1000 then P[I].v = -P[I].v end
    end
end
T = 0
for I = 0, 499 do
    T = T + P[I].x
end
print(string.format("%.0f", T))
