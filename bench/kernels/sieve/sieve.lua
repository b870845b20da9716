-- Sieve of Eratosthenes on an array, four times: the primes below 1,000,000, marked in chunks
-- of at most 20,000 cells and counted in chunks of 20,000 (0 and 1 are not primes).
N = 1000000
C = 0
for R = 1, 4 do
    A = {}
    for I = 0, N do A[I] = 0 end
    for I = 2, 1000 do
        if A[I] == 0 then
            for B = I * I, N, I * 20000 do
                E = B + I * 19999
                if E > N then E = N end
                for J = B, E, I do
                    A[J] = 1
                end
            end
        end
    end
    C = C - 2
    for B = 0, N - 1, 20000 do
        for I = B, B + 19999 do
            if A[I] == 0 then C = C + 1 end
        end
    end
end
print(C)
