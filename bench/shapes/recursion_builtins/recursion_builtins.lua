-- The same walk: math.sqrt of the arguments' sum, math.floor and % for the next argument.
local function WALK(N, X)
    if N == 0 then return X end
    return math.sqrt(X + N) + WALK(N - 1, math.floor(X * 7) % 13)
end

T = 0
for K = 1, 1000000 do
    T = T + WALK(16, K % 10)
end
print(string.format("%d", math.floor(T)))
