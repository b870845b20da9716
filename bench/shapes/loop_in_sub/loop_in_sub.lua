-- A SUB called each frame, its FOR loop adding one global array into another: 12,000,000 passes.
local X, V = {}, {}
for I = 0, 1001 do X[I] = 0.0; V[I] = 0.0 end
local function UPDATE()
    for I = 1, 1000 do
        X[I] = X[I] + V[I]
        if X[I] > 100 then X[I] = 0 end
    end
end
for I = 1, 1000 do V[I] = I % 7 end
for F = 1, 12000 do UPDATE() end
print(string.format("%.0f", X[500]))
