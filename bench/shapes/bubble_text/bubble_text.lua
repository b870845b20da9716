-- The same bubble sort of a table of strings: 600 rounds of 200 cells.
local N = {}
local C = 0
for R = 1, 600 do
  for K = 0, 199 do
    N[K] = string.char(65 + (K * 7 + R) % 26) .. string.char(65 + (K * 13) % 26) .. string.char(48 + K % 10)
  end
  for I = 0, 198 do for J = 0, 198 - I do
    if N[J] > N[J + 1] then N[J], N[J + 1] = N[J + 1], N[J] end
  end end
  C = C + string.byte(N[0]) + string.byte(N[199]) + string.byte(N[100], 2)
end
print(C)
