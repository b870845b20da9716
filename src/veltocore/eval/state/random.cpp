// ChaCha keystream generation and the PCG32 seed expansion.
#include "veltocore/eval/state/random.hpp"

#include <bit>
#include <random>

namespace velto::core {

namespace {

// Mixes four words of the state in place. The arguments are positions in x and must differ; sums
// wrap modulo 2^32 by design, and each step reads the word the one before it wrote, so the order
// is fixed.
void quarter_round(std::array<std::uint32_t, 16>& x, int a, int b, int c, int d) {
    x[a] += x[b];
    x[d] = std::rotl(x[d] ^ x[a], 16);
    x[c] += x[d];
    x[b] = std::rotl(x[b] ^ x[c], 12);
    x[a] += x[b];
    x[d] = std::rotl(x[d] ^ x[a], 8);
    x[c] += x[d];
    x[b] = std::rotl(x[b] ^ x[c], 7);
}

// Each loop pass does two rounds, one over the columns and one over the diagonals, so rounds
// should be even: 12 gives six passes.
std::array<std::uint32_t, 16> chacha_block(const std::array<std::uint32_t, 8>& key,
                                           std::uint64_t counter, std::uint64_t stream,
                                           int rounds) {
    // "expand 32-byte k", the key, then the 64-bit counter and the 64-bit stream number.
    std::array<std::uint32_t, 16> input{0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; ++i) input[4 + i] = key[i];
    input[12] = static_cast<std::uint32_t>(counter);
    input[13] = static_cast<std::uint32_t>(counter >> 32);
    input[14] = static_cast<std::uint32_t>(stream);
    input[15] = static_cast<std::uint32_t>(stream >> 32);
    std::array<std::uint32_t, 16> x = input;
    for (int r = 0; r < rounds; r += 2) {
        quarter_round(x, 0, 4, 8, 12);
        quarter_round(x, 1, 5, 9, 13);
        quarter_round(x, 2, 6, 10, 14);
        quarter_round(x, 3, 7, 11, 15);
        quarter_round(x, 0, 5, 10, 15);
        quarter_round(x, 1, 6, 11, 12);
        quarter_round(x, 2, 7, 8, 13);
        quarter_round(x, 3, 4, 9, 14);
    }
    // The rounds alone can be run backwards; adding the input stops the key from being computed
    // from a block.
    for (int i = 0; i < 16; ++i) x[i] += input[i];
    return x;
}

// Advances the caller's state, then builds the output from it. The top five bits give the
// rotation, 0 to 31.
std::uint32_t pcg32_next(std::uint64_t& state) {
    state = state * 6364136223846793005ULL + 11634580027462260723ULL;
    const auto xorshifted = static_cast<std::uint32_t>(((state >> 18) ^ state) >> 27);
    const auto rot = static_cast<int>(state >> 59);
    return std::rotr(xorshifted, rot);
}

}  // namespace

// Key bytes are joined low byte first: 01 02 03 04 becomes 0x04030201, whatever the machine's byte
// order.
ChaChaGenerator::ChaChaGenerator(const std::array<std::uint8_t, 32>& key, int rounds,
                                 std::uint64_t stream)
    : stream_(stream), rounds_(rounds) {
    for (int i = 0; i < 8; ++i)
        key_[i] = static_cast<std::uint32_t>(key[4 * i]) |
                  static_cast<std::uint32_t>(key[4 * i + 1]) << 8 |
                  static_cast<std::uint32_t>(key[4 * i + 2]) << 16 |
                  static_cast<std::uint32_t>(key[4 * i + 3]) << 24;
}

ChaChaGenerator ChaChaGenerator::from_entropy(int rounds) {
    std::random_device device;
    std::array<std::uint8_t, 32> key{};
    for (int i = 0; i < 32; i += 4) {
        const std::uint32_t word = device();
        // Low byte first, as the constructor reads them, so each drawn word arrives in key_
        // unchanged.
        for (int b = 0; b < 4; ++b) key[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    return ChaChaGenerator(key, rounds);
}

ChaChaGenerator ChaChaGenerator::from_seed(std::uint64_t seed, int rounds) {
    std::array<std::uint8_t, 32> key{};
    std::uint64_t state = seed;
    for (int i = 0; i < 32; i += 4) {
        const std::uint32_t word = pcg32_next(state);
        for (int b = 0; b < 4; ++b) key[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    return ChaChaGenerator(key, rounds);
}

void ChaChaGenerator::refill() {
    buffer_ = chacha_block(key_, counter_, stream_, rounds_);
    // Moving on after the block is made means the first refill uses counter 0 and no block repeats
    // until the counter wraps.
    ++counter_;
    index_ = 0;
}

std::uint32_t ChaChaGenerator::next_u32() {
    // index_ starts at 16, so the first draw fills the buffer.
    if (index_ >= 16) refill();
    return buffer_[index_++];
}

std::uint64_t ChaChaGenerator::next_u64() {
    // Two statements fix the order of the draws; inside one expression the compiler could choose
    // it. The pair may span two blocks.
    const std::uint64_t low = next_u32();
    const std::uint64_t high = next_u32();
    return high << 32 | low;
}

double ChaChaGenerator::next_f64() {
    // A double holds 53 bits exactly, so nothing rounds up to 1.0; the largest result is 1 -
    // 2^-53.
    return static_cast<double>(next_u64() >> 11) * 0x1.0p-53;
}

std::array<std::uint8_t, 64> ChaChaGenerator::block(std::uint64_t counter) const {
    const auto words = chacha_block(key_, counter, stream_, rounds_);
    std::array<std::uint8_t, 64> out{};
    for (int i = 0; i < 16; ++i)
        for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
    return out;
}

}  // namespace velto::core
