-- Tables updated in a while loop inside a function: 300 falling balls for 12,000 frames.
B = {}
for I = 0, 299 do
    B[I] = {y = I, vy = 0}
end

function PHYSICS()
    local I = 0
    while I < 300 do
        B[I].vy = B[I].vy + 1
        B[I].y = B[I].y + B[I].vy
        if B[I].y > 400 then
            B[I].y = 400
            B[I].vy = 0 - math.floor(B[I].vy / 2)
        end
        I = I + 1
    end
end

for F = 1, 12000 do
    PHYSICS()
end
T = 0
for I = 0, 299 do
    T = T + B[I].y + B[I].vy
end
print(string.format("%.0f", T))
