// The sound sources of a voice layer: the oscillator (band-limited square, pulse and sawtooth,
// triangle, sine, custom harmonics and the 15-bit noise register) and the sample player.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "veltoaudio/synth/dsp_math.hpp"
#include "veltoaudio/synth/instrument.hpp"
#include "veltoaudio/synth/sample_store.hpp"

namespace velto::audio {

class Oscillator {
  public:
    Oscillator() = default;
    Oscillator(Waveform wave, double duty, std::vector<double> harmonics)
        : wave_(wave), duty_(duty), harmonics_(std::move(harmonics)) {}

    // One sample at frequency f; input is a phase offset in radians (frequency modulation).
    // A non-finite frequency gives silence and leaves the state as it was.
    double next_sample(double f, double input);
    // For frames 0 .. n - 1: s[k] += volume * the sample at f[k] * scale (no modulation), the
    // same arithmetic as next_sample frame by frame with the wave chosen once.
    void add_run(const double* f, double scale_a, double scale_b, double volume, double* s,
                 std::size_t n);
    void restart() {
        phase_ = 0;
        noise_value_ = 0;
        noise_accumulator_ = 0;
        lfsr_ = 1;
    }
    [[nodiscard]] double phase() const { return phase_; }

  private:
    template <Waveform W>
    double step(double f, double input);
    template <Waveform W>
    void run(const double* f, double scale_a, double scale_b, double volume, double* s,
             std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) s[k] += step<W>(f[k] * scale_a * scale_b, 0) * volume;
    }
    double noise(double increment);
    double custom(double p) const;

    Waveform wave_ = Waveform::Sine;
    double duty_ = 0.5;
    std::vector<double> harmonics_;
    double phase_ = 0;
    double noise_value_ = 0;
    double noise_accumulator_ = 0;
    std::uint16_t lfsr_ = 1;
    double last_frequency_ = std::numeric_limits<double>::quiet_NaN();
    double increment_ = 0;  // last_frequency_ / the sample rate
};

// The oscillator renders once per layer and frame: its code stays inline.
// The band-limiting correction around a discontinuity at t = 0 (and 1) of a wave whose phase
// moves dt per sample.
inline double blep(double t, double dt) {
    if (!(dt > 0)) return 0;
    if (t < dt) {
        const double u = t / dt;
        return 2.0 * u - u * u - 1.0;
    }
    if (t > 1.0 - dt) {
        const double u = (t - 1.0) / dt;
        return u * u + 2.0 * u + 1.0;
    }
    return 0;
}

template <Waveform W>
[[gnu::always_inline]] inline double Oscillator::step(double f, double input) {
    if (f != last_frequency_) {  // most layers play one frequency for many frames
        last_frequency_ = f;
        increment_ = f / kSampleRate;
    }
    const double increment = increment_;
    if (!std::isfinite(increment)) return 0;
    if constexpr (W == Waveform::Noise) {
        return noise(increment);
    } else {
        const double p = input != 0 ? wrap_unit(input / kTwoPi + phase_) : phase_;
        const double dt = increment;
        double out;
        if constexpr (W == Waveform::Square) {
            out = (p < 0.5 ? 1.0 : -1.0) + blep(p, dt) - blep(fmod_unit(p + 0.5), dt);
        } else if constexpr (W == Waveform::Triangle) {
            out = p < 0.25 ? 4.0 * p : p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0;
        } else if constexpr (W == Waveform::Sawtooth) {
            out = 2.0 * p - 1.0 - blep(p, dt);
        } else if constexpr (W == Waveform::Pulse) {
            out = (p < duty_ ? 1.0 : -1.0) + blep(p, dt) - blep(fmod_unit(p + 1.0 - duty_), dt);
        } else if constexpr (W == Waveform::Custom) {
            out = custom(p);
        } else {
            out = std::sin(kTwoPi * p);
        }
        phase_ = reduce_phase(phase_ + increment);
        return out;
    }
}

// Calls fn with the wave as a compile-time constant; any other value plays a sine.
template <typename Fn>
[[gnu::always_inline]] inline auto with_wave(Waveform wave, Fn&& fn) {
    using W = Waveform;
    switch (wave) {
        case W::Square:
            return fn(std::integral_constant<W, W::Square>{});
        case W::Triangle:
            return fn(std::integral_constant<W, W::Triangle>{});
        case W::Sawtooth:
            return fn(std::integral_constant<W, W::Sawtooth>{});
        case W::Pulse:
            return fn(std::integral_constant<W, W::Pulse>{});
        case W::Noise:
            return fn(std::integral_constant<W, W::Noise>{});
        case W::Custom:
            return fn(std::integral_constant<W, W::Custom>{});
        default:
            return fn(std::integral_constant<W, W::Sine>{});
    }
}

[[gnu::always_inline]] inline double Oscillator::next_sample(double f, double input) {
    return with_wave(wave_, [&](auto w) { return step<w.value>(f, input); });
}

inline void Oscillator::add_run(const double* f, double scale_a, double scale_b, double volume,
                                double* s, std::size_t n) {
    with_wave(wave_, [&](auto w) { run<w.value>(f, scale_a, scale_b, volume, s, n); });
}

class SamplePlayer {
  public:
    SamplePlayer(std::shared_ptr<const DecodedSample> sample, bool looping,
                 std::uint32_t loop_start, std::uint32_t loop_end, bool gaussian)
        : sample_(std::move(sample)),
          step_(sample_->sample_rate / std::max(kSampleRate, 1.0)),
          looping_(looping),
          loop_start_(loop_start),
          loop_end_(loop_end),
          gaussian_(gaussian) {}

    // One sample, reading source frames at rate times the sample's own speed.
    double next_sample(double rate);
    void restart() {
        position_ = 0;
        finished_ = false;
    }
    [[nodiscard]] bool finished() const { return finished_; }
    [[nodiscard]] double position() const { return position_; }

  private:
    std::shared_ptr<const DecodedSample> sample_;
    double position_ = 0;  // in source frames
    double step_;
    bool looping_;
    std::uint32_t loop_start_;
    std::uint32_t loop_end_;
    bool finished_ = false;
    bool gaussian_;
};

}  // namespace velto::audio
