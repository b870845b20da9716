-- Hanoi as a recursive function; the parameters are values (the SUB never assigns them).
local MOVES = 0
local function HANOI(N, A, B, C)
  if N == 0 then return end
  HANOI(N - 1, A, C, B)
  MOVES = MOVES + 1
  HANOI(N - 1, C, B, A)
end
for R = 1, 320 do HANOI(13, 1, 2, 3) end
print(MOVES)
