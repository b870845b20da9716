-- The same scan, string.sub taking each character.
local S = "the quick brown fox jumps over the lazy dog again and again"
local L = #S
W = 0
for R = 1, 40000 do
    I = 1
    while I <= L do
        while I <= L and string.sub(S, I, I) == " " do
            I = I + 1
        end
        if I <= L then W = W + 1 end
        while I <= L and string.sub(S, I, I) ~= " " do
            I = I + 1
        end
    end
end
print(string.format("%.0f", W))
