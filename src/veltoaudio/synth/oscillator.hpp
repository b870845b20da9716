// The sound sources of a voice layer: the oscillator (band-limited square, pulse and sawtooth,
// triangle, sine, custom harmonics and the 15-bit noise register) and the sample player.
#pragma once

#include <cmath>
#include <cstdint>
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
};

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
