// The interpreter's random generator: the ChaCha stream cipher's keystream with a 256-bit key, a
// 64-bit block counter and a 64-bit stream number, read as little-endian 32-bit words. RND draws
// from it; RANDOMIZE n rekeys it from n through PCG32, so the same seed gives the same sequence.
#pragma once

#include <array>
#include <cstdint>

namespace velto::core {

class ChaChaGenerator {
  public:
    // rounds: 20 for ChaCha20, 12 for the interpreter, 8 for ChaCha8.
    ChaChaGenerator(const std::array<std::uint8_t, 32>& key, int rounds = 12,
                    std::uint64_t stream = 0);

    // Key from the operating system's entropy source.
    [[nodiscard]] static ChaChaGenerator from_entropy(int rounds = 12);
    // Key = eight PCG32 outputs (multiplier 6364136223846793005, increment
    // 11634580027462260723, the state advanced before each output) from state `seed`.
    [[nodiscard]] static ChaChaGenerator from_seed(std::uint64_t seed, int rounds = 12);

    [[nodiscard]] std::uint32_t next_u32();
    // Two words, the first as the low half.
    [[nodiscard]] std::uint64_t next_u64();
    // (bits >> 11) * 2^-53: in [0, 1) with 53 random bits.
    [[nodiscard]] double next_f64();

    // One 64-byte keystream block for the given counter (for checking against published
    // vectors); does not move the generator.
    [[nodiscard]] std::array<std::uint8_t, 64> block(std::uint64_t counter) const;

  private:
    void refill();

    std::array<std::uint32_t, 8> key_{};
    std::uint64_t stream_ = 0;
    std::uint64_t counter_ = 0;
    int rounds_ = 12;
    std::array<std::uint32_t, 16> buffer_{};
    unsigned index_ = 16;
};

}  // namespace velto::core
