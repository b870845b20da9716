-- A SUB whose FOR loop sums a global array and counts into a BYREF parameter: 6,000,000 passes.
local V = {}
for K = 0, 999 do V[K] = K % 13 end
local function STATS(TOTAL)
  local ACC, BIG = 0, 0
  for N = 0, 999 do
    ACC = ACC + V[N]
    if V[N] > 10 then BIG = BIG + 1 end
  end
  return TOTAL + ACC, BIG
end
local T, B = 0, 0
for R = 1, 6000 do T, B = STATS(T) end
print(T + B)
