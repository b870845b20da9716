#include "veltoaudio/synth/oscillator.hpp"

#include <algorithm>
#include <cmath>

namespace velto::audio {
namespace {

// The period of the 15-bit register below, which runs through every non-zero state.
constexpr std::uint64_t kNoisePeriod = 32767;

}  // namespace

double Oscillator::noise(double increment) {
    noise_accumulator_ += increment;
    if (noise_accumulator_ >= 1.0) {
        // As many shifts as whole steps passed; the register repeats after its period, so a
        // huge frequency costs no more than one period.
        const double steps = std::floor(noise_accumulator_);
        noise_accumulator_ -= steps;
        const auto shifts = static_cast<std::uint64_t>(std::fmod(steps, double(kNoisePeriod)));
        for (std::uint64_t i = 0; i < shifts; ++i) {
            const std::uint16_t feedback = (lfsr_ ^ (lfsr_ >> 1)) & 1;
            lfsr_ = static_cast<std::uint16_t>((lfsr_ >> 1) | (feedback << 14));
        }
        noise_value_ = (lfsr_ & 1) ? 1.0 : -1.0;
    }
    return noise_value_;
}

// Harmonics k = 1, 2, ... of the custom wave; without any, a sine.
double Oscillator::custom(double p) const {
    if (harmonics_.empty()) return std::sin(kTwoPi * p);
    double out = 0;
    const double angle = kTwoPi * p;
    for (std::size_t k = 1; k <= harmonics_.size(); ++k)
        out += harmonics_[k - 1] * std::sin(static_cast<double>(k) * angle);
    return out;
}

double SamplePlayer::next_sample(double rate) {
    if (finished_) return 0;
    const std::vector<float>& frames = sample_->frames;
    if (frames.empty()) {
        finished_ = true;
        return 0;
    }
    const std::uint64_t len = frames.size();
    const std::uint64_t i = saturating_index(std::floor(position_));
    const float fr = static_cast<float>(position_ - static_cast<double>(i));

    float value;
    if (gaussian_) {
        // Indices i - 1 .. i + 2, each held inside the sample.
        const std::int64_t base = static_cast<std::int64_t>(std::min(i, len));
        auto at = [&](std::int64_t offset) {
            const std::int64_t index =
                std::clamp<std::int64_t>(base + offset, 0, static_cast<std::int64_t>(len) - 1);
            return frames[static_cast<std::size_t>(index)];
        };
        auto weight = [](float x) { return std::exp(-(x * x) / 0.8712f); };
        const float w0 = weight(fr + 1.5f), w1 = weight(fr + 0.5f), w2 = weight(fr - 0.5f),
                    w3 = weight(fr - 1.5f);
        value = (w0 * at(-1) + w1 * at(0) + w2 * at(1) + w3 * at(2)) / (w0 + w1 + w2 + w3);
    } else {
        const float s0 = i < len ? frames[i] : 0.0f;
        const float s1 = i < len - 1 ? frames[i + 1] : s0;
        value = s0 + (s1 - s0) * fr;
    }

    position_ += rate * step_;
    if (looping_ && loop_end_ > loop_start_ && position_ >= loop_end_) {
        const double span = static_cast<double>(loop_end_) - static_cast<double>(loop_start_);
        double r = std::fmod(position_ - loop_start_, span);
        if (r < 0) r += span;
        position_ = loop_start_ + r;
    } else if (!looping_ && position_ >= static_cast<double>(len)) {
        finished_ = true;
    }
    return value;
}

}  // namespace velto::audio
