/*
 * Seeds and steps a 64-bit xorshift state: the seed is mixed into a nonzero start, and each draw
 * advances the state and returns a multiplied copy of it.
 */
#include "veltocore/sprites/sprite_random.hpp"

#include <random>

namespace velto::core {
namespace {

// splitmix64 spreads any seed (0 included) over the state, which must not be 0.
std::uint64_t spread(std::uint64_t seed) {
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Zero would stay zero through the shifts and XORs, making each later draw 0.
    return z == 0 ? 0x9E3779B97F4A7C15ull : z;
}

}  // namespace

SpriteRandom::SpriteRandom(std::uint64_t seed) : state_(spread(seed)) {}

std::uint64_t SpriteRandom::next_u64() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
}

SpriteRandom& SpriteRandom::for_this_thread() {
    thread_local SpriteRandom random = [] {
        std::random_device entropy;
        return SpriteRandom((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy());
    }();
    return random;
}

}  // namespace velto::core
