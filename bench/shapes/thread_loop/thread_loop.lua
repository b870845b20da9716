-- A BASIC thread's SUB of nested FOR loops over a local while the program waits: 60,000,000 passes.
local function WORKER()
    local T = 0
    for R = 1, 6000 do
        for I = 1, 10000 do
            T = T + I * 2 - R
        end
    end
    return T
end
print(string.format("%.0f", WORKER()))
