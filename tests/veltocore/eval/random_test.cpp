#include "veltocore/eval/state/random.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velto::core {
namespace {

std::string hex(const std::array<std::uint8_t, 64>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Published keystream vectors: the all-zero 256-bit key and nonce for 8, 12 and 20 rounds, the
// second block of ChaCha20 under that key, and the block-function example with key 00..1f.
TEST(ChaChaGenerator, PublishedKeystreamVectors) {
    const std::array<std::uint8_t, 32> zero{};
    struct Case {
        int rounds;
        std::uint64_t counter;
        std::string expected;
    };
    const Case cases[] = {
        {8, 0,
         "3e00ef2f895f40d67f5bb8e81f09a5a12c840ec3ce9a7f3b181be188ef711a1e"
         "984ce172b9216f419f445367456d5619314a42a3da86b001387bfdb80e0cfe42"},
        {12, 0,
         "9bf49a6a0755f953811fce125f2683d50429c3bb49e074147e0089a52eae155f"
         "0564f879d27ae3c02ce82834acfa8c793a629f2ca0de6919610be82f411326be"},
        {20, 0,
         "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7"
         "da41597c5157488d7724e03fb8d84a376a43b8f41518a11cc387b669b2ee6586"},
        {20, 1,
         "9f07e7be5551387a98ba977c732d080dcb0f29a048e3656912c6533e32ee7aed"
         "29b721769ce64e43d57133b074d839d531ed1f28510afb45ace10a1f4b794d6f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(ChaChaGenerator(zero, c.rounds).block(c.counter)), c.expected)
            << c.rounds << " rounds, block " << c.counter;

    std::array<std::uint8_t, 32> key{};
    for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i);
    // Nonce 00 00 00 09 00 00 00 4a 00 00 00 00 with block count 1, in the 64/64-bit layout.
    const ChaChaGenerator example(key, 20, 0x4a000000ULL);
    EXPECT_EQ(hex(example.block(1ULL | (0x09000000ULL << 32))),
              "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
              "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e");
}

TEST(ChaChaGenerator, DrawsReadTheKeystreamInOrder) {
    const std::array<std::uint8_t, 32> zero{};
    ChaChaGenerator generator(zero, 20);
    // First words of the zero-key ChaCha20 keystream, little-endian; u64 takes low word first.
    EXPECT_EQ(generator.next_u32(), 0xade0b876u);
    EXPECT_EQ(generator.next_u64(), 0xe56a5d40903df1a0ULL);
    for (int i = 0; i < 13; ++i) (void)generator.next_u32();
    // Word 16 is the first word of the second block.
    EXPECT_EQ(generator.next_u32(), 0xbee7079fu);
}

TEST(ChaChaGenerator, SeededSequencesRepeatAndStayBelowOne) {
    ChaChaGenerator a = ChaChaGenerator::from_seed(42);
    ChaChaGenerator b = ChaChaGenerator::from_seed(42);
    ChaChaGenerator other = ChaChaGenerator::from_seed(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const double x = a.next_f64();
        EXPECT_EQ(x, b.next_f64());
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
        differs |= x != other.next_f64();
    }
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace velto::core
