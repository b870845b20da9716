-- A function that calls a one-line function twice and math.sqrt, called from a loop: 6,000,000
-- calls.
function SQ(X)
    return X * X
end

function DIST(X, Y)
    return math.sqrt(SQ(X) + SQ(Y))
end

T = 0
for R = 1, 600 do
    for I = 1, 10000 do
        T = T + DIST(I % 30, 4)
    end
end
print(math.floor(T))
