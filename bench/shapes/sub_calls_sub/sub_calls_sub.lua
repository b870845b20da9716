-- A function that calls another for each entity, as a game's update does: 200 entities moved
-- through global tables for 12,000 frames (2,400,000 inner calls).
X, VX = {}, {}
for I = 0, 199 do
    X[I] = I
    VX[I] = I % 5 + 1
end

function MOVEONE(I)
    X[I] = X[I] + VX[I]
    if X[I] > 1000 or X[I] < 0 then VX[I] = -VX[I] end
end

function UPDATEALL()
    for I = 0, 199 do MOVEONE(I) end
end

for F = 1, 12000 do UPDATEALL() end
T = 0
for I = 0, 199 do T = T + X[I] end
print(string.format("%.0f", T))
