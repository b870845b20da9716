// What moves a voice's pitch, gain and tone over a note: the sine LFO with its delay and
// fade-in, the pitch glide, and the biquad filter.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "veltoaudio/synth/dsp_math.hpp"
#include "veltoaudio/synth/instrument.hpp"

namespace velto::audio {

// next_value() gives a sine between -1 and 1 without applying depth; scaling is left to the
// caller.
struct Lfo {
    double rate = 5.0;  // Hz
    double depth = 10.0;
    double delay = 0;  // seconds before it starts, then a fade-in of 0.05 s
    double phase = 0;
    double elapsed = 0;
    // Derived from rate: change the rate through set_rate(), since writing rate alone leaves the
    // old step in use.
    double rate_step = rate / kSampleRate;  // the phase moved per frame

    void set_rate(double hertz) {
        rate = hertz;
        rate_step = hertz / kSampleRate;
    }

    double next_value() {
        elapsed += 1.0 / kSampleRate;
        // During the delay the phase stands still, so after restart() the sine begins at its zero
        // crossing. The fade then scales it: 0.0125 s after the delay the factor is 0.25.
        if (elapsed < delay) return 0;
        const double since = elapsed - delay;
        const double fade = since < 0.05 ? since / 0.05 : 1.0;
        phase = reduce_phase(phase + rate_step);
        return fade * std::sin(kTwoPi * phase);
    }
    void restart() {
        phase = 0;
        elapsed = 0;
    }
};

// A glide: frequencies in Hz when absolute, factors on the played frequency otherwise.
struct PitchEnvelopeState {
    double start = 1;
    double end = 1;
    double time = 0.001;
    double elapsed = 0;
    bool absolute = false;
    bool running = false;

    // The floor of 1 ms keeps the division by time finite. The glide starts out idle; restart()
    // sets it moving.
    static PitchEnvelopeState from(const PitchEnvelope& e) {
        return {e.start, e.end, std::max(e.time, 0.001), 0, e.absolute.value_or(false), false};
    }
    double next_value() {
        // At rest an absolute glide holds its end frequency; a relative one leaves the played
        // frequency alone.
        if (!running) return absolute ? end : 1.0;
        elapsed += 1.0 / kSampleRate;
        const double t = std::min(elapsed / time, 1.0);
        double value;
        // Halfway from 165 to 45 Hz this gives 165 * sqrt(45 / 165), about 86 Hz. The ratio needs
        // both ends positive, hence the linear branch for an end at or below zero and the plain
        // jump to the end for such a start.
        if (start > 0 && end > 0) {
            value = start * std::pow(end / start, t);  // exponential glide
        } else if (start > 0) {
            value = (end - start) * t + start;
        } else {
            value = end;
        }
        if (t >= 1.0) running = false;
        return value;
    }
    void restart() {
        elapsed = 0;
        running = true;
    }
    void stop() {
        elapsed = 0;
        running = false;
    }
};

// The Audio EQ Cookbook second-order sections.
class Biquad {
  public:
    // Coefficients are recomputed even when the cutoff is unchanged, because type or resonance may
    // differ. The sample history stays; clear() resets it.
    void configure(const FilterDefinition& def) {
        type_ = def.type;
        q_ = std::clamp(def.resonance, 0.1, 30.0);
        enabled_ = true;
        cutoff_ = clamp_cutoff(def.cutoff);
        update_coefficients();
    }
    void disable() { enabled_ = false; }
    [[nodiscard]] bool enabled() const { return enabled_; }

    void set_cutoff(double x) {
        const double cutoff = clamp_cutoff(x);
        // The same cutoff gives the same coefficients; skipping saves two sines a frame.
        if (cutoff == cutoff_) return;
        cutoff_ = cutoff;
        update_coefficients();
    }
    // While the filter is disabled, the history is not updated either.
    double process(double x) {
        if (!enabled_) return x;
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return std::fabs(y) < 1e-15 ? 0.0 : y;
    }
    void clear() { x1_ = x2_ = y1_ = y2_ = 0; }

  private:
    // Staying between 20 Hz and 100 Hz under half the sample rate keeps w inside 0 to pi, so alpha
    // is positive and a0 above 1.
    static double clamp_cutoff(double x) { return std::clamp(x, 20.0, kSampleRate / 2.0 - 100.0); }
    void update_coefficients() {
        const double w = kTwoPi * cutoff_ / kSampleRate;
        const double alpha = std::sin(w) / (2.0 * q_);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        double b0, b1, b2;
        switch (type_) {
            case FilterType::Lowpass:
                b0 = b2 = (1.0 - c) / 2.0;
                b1 = 1.0 - c;
                break;
            case FilterType::Highpass:
                b0 = b2 = (1.0 + c) / 2.0;
                b1 = -(1.0 + c);
                break;
            case FilterType::Bandpass:
                b0 = alpha;
                b1 = 0;
                b2 = -alpha;
                break;
            // Any other type becomes a notch, which removes the cutoff frequency.
            default:
                b0 = 1.0;
                b1 = -2.0 * c;
                b2 = 1.0;
                break;
        }
        b0_ = b0 / a0;
        b1_ = b1 / a0;
        b2_ = b2 / a0;
        a1_ = -2.0 * c / a0;
        a2_ = (1.0 - alpha) / a0;
    }

    FilterType type_ = FilterType::Lowpass;
    double cutoff_ = 1000.0;
    double q_ = 1.0;
    bool enabled_ = false;
    double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

}  // namespace velto::audio
