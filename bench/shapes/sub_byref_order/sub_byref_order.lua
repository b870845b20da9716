-- The SUB's two BYREF parameters come back as two results.
local function ORDER(A, B) if A > B then return B, A end return A, B end
local S = 0
for R = 1, 300 do for I = 1, 10000 do
  local P, Q = I % 17, I % 13
  P, Q = ORDER(P, Q)
  S = S + Q - P
end end
print(S)
