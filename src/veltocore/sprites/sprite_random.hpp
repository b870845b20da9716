// The random generator behind the sprite world's draws (variance values of behaviour commands,
// shakes). Every operation that draws takes one as an argument: in the player the calling
// thread's own, in tests a seeded one, so that draws can be checked.
#pragma once

#include <cstdint>

namespace velto::core {

// xorshift64*: small, fast and uniform enough for game motion; any seed works.
class SpriteRandom {
  public:
    explicit SpriteRandom(std::uint64_t seed);

    [[nodiscard]] std::uint64_t next_u64();
    // In [0, 1) with 53 random bits.
    [[nodiscard]] double next_f64() { return static_cast<double>(next_u64() >> 11) * 0x1p-53; }

    // The calling thread's generator, seeded from the platform's entropy at its first use.
    [[nodiscard]] static SpriteRandom& for_this_thread();

  private:
    std::uint64_t state_;
};

}  // namespace velto::core
