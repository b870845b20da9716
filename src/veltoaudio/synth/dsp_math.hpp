// Small numeric helpers shared by the voice, the synthesizer and the song renderer, written once
// so that every path rounds the same way.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace velto::audio {

inline constexpr double kSampleRate = 44100.0;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// 440 Hz at MIDI note 69, twelve notes to the octave.
inline double note_frequency(double note) {
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

// std::fmod(x, 1.0), with the common cases of a phase in 0 .. 2 computed without the call
// (subtracting 1 there is exact, so the result is the same).
inline double fmod_unit(double x) {
    if (x >= 0 && x < 1.0) return x;
    if (x >= 1.0 && x < 2.0) return x - 1.0;
    return std::fmod(x, 1.0);
}

// The fraction of x in 0 .. 1 (a negative remainder gets 1 added).
inline double wrap_unit(double x) {
    double r = fmod_unit(x);
    if (r < 0) r += 1.0;
    return r;
}

// A phase of 1 or more brought back below 1 by whole turns.
inline double reduce_phase(double phase) {
    if (phase < 1.0) return phase;
    return phase < 2.0 ? phase - 1.0 : phase - std::floor(phase);
}

// Truncation toward zero into u64 with saturation; NaN and negatives give 0.
inline std::uint64_t saturating_index(double x) {
    if (!(x > 0)) return 0;
    if (x >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

// Equal loudness above 0.5: continuous with slope 1 at the knee, approaching 1 without reaching
// it. NaN stays NaN for the caller's conversion to catch.
inline double soft_clip(double x) {
    const double magnitude = std::fabs(x);
    if (!(magnitude > 0.5)) return x;
    const double shaped = 0.5 + 0.5 * (1.0 - std::exp(-2.0 * (magnitude - 0.5)));
    return x < 0 ? -shaped : shaped;
}

}  // namespace velto::audio
