// The sound sources of a voice layer: the oscillator (band-limited square, pulse and sawtooth,
// triangle, sine, custom harmonics and the 15-bit noise register) and the sample player.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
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
    void restart() {
        phase_ = 0;
        noise_value_ = 0;
        noise_accumulator_ = 0;
        lfsr_ = 1;
    }
    [[nodiscard]] double phase() const { return phase_; }

  private:
    double noise(double increment);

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

[[gnu::always_inline]] inline double Oscillator::next_sample(double f, double input) {
    if (f != last_frequency_) {  // most layers play one frequency for many frames
        last_frequency_ = f;
        increment_ = f / kSampleRate;
    }
    const double increment = increment_;
    if (!std::isfinite(increment)) return 0;
    if (wave_ == Waveform::Noise) return noise(increment);

    const double p = input != 0 ? wrap_unit(input / kTwoPi + phase_) : phase_;
    const double dt = increment;
    double out;
    switch (wave_) {
        case Waveform::Square:
            out = (p < 0.5 ? 1.0 : -1.0) + blep(p, dt) - blep(fmod_unit(p + 0.5), dt);
            break;
        case Waveform::Triangle:
            out = p < 0.25 ? 4.0 * p : p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0;
            break;
        case Waveform::Sawtooth:
            out = 2.0 * p - 1.0 - blep(p, dt);
            break;
        case Waveform::Pulse:
            out = (p < duty_ ? 1.0 : -1.0) + blep(p, dt) - blep(fmod_unit(p + 1.0 - duty_), dt);
            break;
        case Waveform::Custom:
            if (!harmonics_.empty()) {
                out = 0;
                const double angle = kTwoPi * p;
                for (std::size_t k = 1; k <= harmonics_.size(); ++k)
                    out += harmonics_[k - 1] * std::sin(static_cast<double>(k) * angle);
                break;
            }
            [[fallthrough]];
        default:
            out = std::sin(kTwoPi * p);
            break;
    }
    phase_ = reduce_phase(phase_ + increment);
    return out;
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
