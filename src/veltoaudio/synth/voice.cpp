/*
 * Renders one note of one instrument, from its definition to panned stereo frames. The calls go in
 * order: set_instrument rebuilds the layers, bind_samples may give them samples, note_on starts
 * the envelopes, and render_add adds frames until the voice is Free. Each chunk passes through
 * amplitude levels, pitch, layers, filter and tremolo. Time is counted in frames through per-frame
 * steps, so envelopes and LFOs advance only while the voice is rendered.
 */
#include "veltoaudio/synth/voice.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace velto::audio {
namespace {

constexpr double kDt = 1.0 / kSampleRate;
constexpr double kQuarterPi = 0.7853981633974483;

}  // namespace

// Replaces everything taken from the previous instrument but leaves the voice's state and
// amplitude level alone, so a stolen voice has no jump in level. note_on must follow to start the
// new envelopes.
void Voice::set_instrument(const InstrumentDefinition& def) {
    layers_.clear();
    fm_ = false;
    for (const InstrumentLayer& source : def.layers) {
        Layer layer;
        layer.fm_target = source.fm_target;
        fm_ = fm_ || source.fm_target.has_value();
        layer.oscillator =
            Oscillator(source.wave, std::clamp(source.duty_cycle.value_or(0.5), 0.01, 0.99),
                       source.harmonics.value_or(std::vector<double>{}));
        if (source.pitch_envelope)
            layer.pitch_envelope = PitchEnvelopeState::from(*source.pitch_envelope);
        layer.volume = source.volume;
        layer.octave_factor = std::exp2(source.octave);
        // Detune is in cents: 100 gives a factor of 2^(1/12), about 1.0595.
        layer.detune_factor = std::exp2(source.detune / 1200.0);
        layer.fm_depth = source.fm_depth.value_or(0.0);
        layers_.push_back(std::move(layer));
    }
    modulators_of_.clear();
    modulation_.clear();
    std::size_t heard = layers_.size();
    if (fm_) {
        modulators_of_.resize(layers_.size());
        // Row j, starting at j * kChunk, holds the output of layer j for the current chunk.
        modulation_.assign(layers_.size() * kChunk, 0.0);
        heard = 0;
        for (std::size_t j = 0; j < layers_.size(); ++j) {
            // A layer with a target is a modulator and is not heard itself. One aimed outside the
            // list or at another modulator is joined to no carrier.
            const auto& target = layers_[j].fm_target;
            if (!target) {
                ++heard;
            } else if (*target < layers_.size() && !layers_[*target].fm_target) {
                modulators_of_[*target].push_back(j);
            }
        }
    }
    // Modulators do not count: four carriers and two modulators give a divisor of 2.
    layer_divisor_ = heard > 1 ? std::sqrt(static_cast<double>(heard)) : 1.0;

    // The lower bounds keep the steps below from dividing by zero. An attack of 0 becomes 0.0001
    // s, a step of about 0.227, so full level is reached in 5 frames.
    attack_ = std::max(def.envelope.attack, 0.0001);
    decay_ = std::max(def.envelope.decay, 0.0001);
    sustain_ = std::clamp(def.envelope.sustain, 0.0, 1.0);
    release_ = std::max(def.envelope.release, 0.0001);
    attack_step_ = kDt / attack_;
    decay_step_ = (1.0 - sustain_) / decay_ * kDt;
    // Uses the level at which the last release began; release() computes the step again from the
    // current one.
    release_step_ = amp_release_start_ / release_ * kDt;

    pitch_envelope_.reset();
    if (def.pitch_envelope) pitch_envelope_ = PitchEnvelopeState::from(*def.pitch_envelope);

    // NoEnvelope has the same number as Done, which the filter's stage never takes. It means the
    // cutoff stays as configured.
    filter_stage_ = NoEnvelope;
    if (!def.filter) {
        filter_.disable();
    } else {
        filter_.configure(*def.filter);
        filter_.clear();
        if (const auto& env = def.filter->envelope) {
            filter_attack_ = std::max(env->attack, 0.001);
            filter_decay_ = std::max(env->decay, 0.001);
            filter_sustain_ = std::clamp(env->sustain, 0.0, 2.0);
            filter_release_ = std::max(env->release, 0.001);
            filter_peak_ = std::clamp(env->peak.value_or(1.0), 0.1, 10.0);
            base_cutoff_ = def.filter->cutoff;
            filter_level_ = 1.0;
            filter_elapsed_ = 0;
            filter_release_start_ = 1.0;
            // The envelope waits at a multiplier of 1 until note_on starts it.
            filter_stage_ = Idle;
        }
    }

    // Without a definition the old rate and depth remain, but the flag keeps them from being used.
    auto take_lfo = [](const std::optional<LFODefinition>& source, Lfo& lfo, bool& on) {
        on = source.has_value();
        if (!on) return;
        lfo.set_rate(std::clamp(source->rate, 0.01, 50.0));
        lfo.depth = source->depth;
        lfo.delay = std::max(source->delay.value_or(0.0), 0.0);
    };
    take_lfo(def.vibrato, vibrato_, vibrato_on_);
    take_lfo(def.tremolo, tremolo_, tremolo_on_);

    instrument_volume_ = def.volume.value_or(1.0);
    gain_ = instrument_volume_;
    // Pan -1 gives angle 0 (left 1, right 0), pan 0 gives both sides 0.707, and pan 1 is fully
    // right. The squares of the gains add up to 1, so the power stays even.
    const double angle = kQuarterPi * (def.pan.value_or(0.0) + 1.0);
    pan_left_ = std::cos(angle);
    pan_right_ = std::sin(angle);
    percussion_ = def.percussion.value_or(false);
    fixed_frequency_ = def.fixed_frequency;
}

// Must come after set_instrument, which builds the layers anew without samplers.
void Voice::bind_samples(std::span<const std::optional<SampleSlot>> slots) {
    for (std::size_t i = 0; i < layers_.size() && i < slots.size(); ++i) {
        const auto& slot = slots[i];
        if (!slot || !slot->sample) continue;
        layers_[i].sampler.emplace(slot->sample, slot->looping, slot->loop_start, slot->loop_end,
                                   slot->gaussian);
        layers_[i].sample_base = note_frequency(slot->base_note);
    }
}

void Voice::Layer::restart() {
    oscillator.restart();
    if (sampler) sampler->restart();
    if (pitch_envelope) pitch_envelope->restart();
}

void Voice::note_on(std::uint8_t channel, std::uint8_t note, double velocity, double frequency) {
    channel_ = channel;
    note_ = note;
    frequency_ = frequency;
    // The instrument's volume weighs every note it plays.
    gain_ = velocity * instrument_volume_;
    state_ = VoiceState::Playing;
    amp_stage_ = Attack;  // the level stays: a stolen voice ramps up from where it was
    amp_elapsed_ = 0;
    if (pitch_envelope_) pitch_envelope_->restart();
    rewind_modulation(Attack);
    for (Layer& layer : layers_) layer.restart();
}

// A filter without an envelope keeps NoEnvelope, so no stage is forced on it.
void Voice::rewind_modulation(std::uint8_t filter_stage) {
    if (filter_stage_ != NoEnvelope) {
        filter_stage_ = filter_stage;
        filter_elapsed_ = 0;
        filter_level_ = 1.0;
    }
    vibrato_.restart();
    tremolo_.restart();
}

void Voice::release() {
    // A repeated release is ignored; otherwise it would start the fade again from the lower level.
    if (state_ != VoiceState::Playing) return;
    state_ = VoiceState::Releasing;
    if (amp_stage_ >= Attack && amp_stage_ <= Release) {
        amp_release_start_ = amp_level_;
        // The fade takes release_ seconds from any level: from 0.35 with 0.2 s it falls evenly to
        // 0 in about 8820 frames.
        release_step_ = amp_release_start_ / release_ * kDt;
        amp_stage_ = Release;
        amp_elapsed_ = 0;
    }
    if (filter_stage_ != NoEnvelope) {
        filter_release_start_ = filter_level_;
        filter_stage_ = Release;
        filter_elapsed_ = 0;
    }
}

void Voice::fast_release() {
    if (state_ == VoiceState::Free) return;
    // release() acts only on a Playing voice, so the state is set back to let a voice already
    // releasing take the shorter time.
    state_ = VoiceState::Playing;
    release_ = 0.005;
    release();
    // release() leaves the step alone when the amplitude stage is outside Attack to Release; here
    // it is brought in line with the new time in that case too.
    release_step_ = amp_release_start_ / release_ * kDt;
}

// Keeps the instrument and its layers; only their running positions are cleared.
void Voice::reset() {
    state_ = VoiceState::Free;
    amp_stage_ = Idle;
    amp_level_ = amp_elapsed_ = amp_release_start_ = 0;
    if (pitch_envelope_) pitch_envelope_->stop();
    rewind_modulation(Idle);
    for (Layer& layer : layers_) {
        layer.oscillator.restart();
        if (layer.sampler) layer.sampler->restart();
        if (layer.pitch_envelope) layer.pitch_envelope->stop();
    }
    filter_.clear();
}

inline double Voice::Layer::render(double f, double input) {
    if (pitch_envelope) {
        const double m = pitch_envelope->next_value();
        // An absolute envelope replaces the frequency passed in, along with the vibrato and
        // voice-wide glide already in it. Octave and detune still apply afterwards.
        f = pitch_envelope->absolute ? m : f * m;
    }
    f = f * octave_factor * detune_factor;
    double out;
    if (!sampler) {
        out = oscillator.next_sample(f, input);
    } else {
        // The ratio is the playback speed: 880 Hz on a sample based at 440 Hz plays twice as fast.
        double ratio = sample_base <= 0 ? 1.0 : f / sample_base;
        // Modulation of a sample bends its speed, between 0.5 and 1.5 times, where an oscillator
        // receives the input directly.
        if (input != 0) ratio *= std::max(1.0 + 0.5 * std::sin(input), 0.01);
        // A ratio that is infinite or NaN gives silence and does not reach the player.
        out = std::isfinite(ratio) ? sampler->next_sample(ratio) : 0.0;
    }
    return out * volume;
}

// Advances the filter envelope one frame; the cutoff multiplier.
inline double Voice::filter_envelope() {
    switch (filter_stage_) {
        case Attack:
            // Climbs from 1 to the peak: a peak of 3 with 0.1 s of attack takes about 4410 frames.
            // A peak of 1 or less is met on the first frame.
            filter_level_ += (filter_peak_ - 1.0) / filter_attack_ * kDt;
            if (filter_level_ >= filter_peak_) {
                filter_level_ = filter_peak_;
                filter_stage_ = Decay;
                filter_elapsed_ = 0;
            }
            break;
        case Decay:
            filter_level_ -= (filter_peak_ - filter_sustain_) / filter_decay_ * kDt;
            if (filter_level_ <= filter_sustain_) {
                filter_level_ = filter_sustain_;
                filter_stage_ = Sustain;
                filter_elapsed_ = 0;
            }
            break;
        case Sustain:
            filter_level_ = filter_sustain_;
            break;
        case Release:
            // The slope is measured towards 0 but the fall stops at 1, the plain cutoff. From 3
            // with a release of 0.3 s it drops 10 per second and ends after 0.2 s.
            filter_level_ -= filter_release_start_ / filter_release_ * kDt;
            if (filter_level_ <= 1.0) {
                filter_level_ = 1.0;
                filter_stage_ = Idle;
            }
            break;
        default:
            break;
    }
    filter_elapsed_ += kDt;
    return filter_level_;
}

// Advances the amplitude envelope one frame; the level.
inline double Voice::amplitude_envelope() {
    switch (amp_stage_) {
        case Attack:
            amp_level_ += attack_step_;
            if (amp_level_ >= 1.0) {
                amp_level_ = 1.0;
                amp_stage_ = Decay;
                amp_elapsed_ = 0;
            }
            break;
        case Decay:
            amp_level_ -= decay_step_;
            if (amp_level_ <= sustain_) {
                amp_level_ = sustain_;
                amp_stage_ = Sustain;
                amp_elapsed_ = 0;
            }
            break;
        case Sustain:
            amp_level_ = sustain_;
            break;
        case Release:
            amp_level_ -= release_step_;
            if (amp_level_ <= 0) {
                amp_level_ = 0;
                // The voice is not freed here; render_chunk does that on the following frame,
                // after this zero level has been used.
                amp_stage_ = Done;
            }
            break;
        default:
            amp_level_ = 0;
            break;
    }
    amp_elapsed_ += kDt;
    return amp_level_;
}

StereoFrame Voice::render() {
    StereoFrame frame;
    render_add(&frame.left, &frame.right, 1);
    return frame;
}

// Once the voice is Free the remaining frames of both buffers are left as they are.
void Voice::render_add(double* left, double* right, std::size_t n) {
    while (n > 0 && state_ != VoiceState::Free) {
        const std::size_t m = std::min(n, kChunk);
        render_chunk(left, right, m);
        left += m;
        right += m;
        n -= m;
    }
}

// Each part of the voice (amplitude envelope, pitch, each layer, filter, tremolo) runs over the
// whole chunk in turn. The parts do not depend on one another within a frame except through
// the values passed along, so every frame gets the same arithmetic as one frame at a time.
void Voice::render_chunk(double* left, double* right, std::size_t n) {
    if (amp_stage_ == Sustain && sustain_ == 0.0) {
        // Held at level 0 the voice is silent until its release ends it at once, and the next
        // note re-initialises all it would have advanced.
        return;
    }
    std::array<double, kChunk> level;
    // Entries of `level` from `live` on are never written, so the loops below must stop at `live`.
    // If the envelope is Done after frame 99 of a chunk, live is 100 and the voice adds nothing
    // more.
    std::size_t live = 0;  // frames before the voice comes free
    for (; live < n; ++live) {
        if (amp_stage_ == Done) {
            state_ = VoiceState::Free;
            break;
        }
        level[live] = amplitude_envelope();
    }

    std::array<double, kChunk> f{};
    // A fixed frequency counts only for percussion; otherwise the note's own frequency is used.
    const double base = percussion_ && fixed_frequency_ ? *fixed_frequency_ : frequency_;
    for (std::size_t k = 0; k < live; ++k) {
        double v = base;
        if (pitch_envelope_) {
            const double m = pitch_envelope_->next_value();
            v = pitch_envelope_->absolute ? m : v * m;
        }
        // Depth is in cents: an LFO value of 1 with depth 50 raises the frequency by about 2.9
        // percent.
        if (vibrato_on_) v = v * std::exp2(vibrato_.next_value() * vibrato_.depth / 1200.0);
        f[k] = v;
    }

    std::array<double, kChunk> s{};
    render_layers(f.data(), s.data(), live);

    if (filter_.enabled()) {
        for (std::size_t k = 0; k < live; ++k) {
            // With an envelope the cutoff is set anew for every frame, always from the base, so
            // the multipliers do not build up.
            if (filter_stage_ != NoEnvelope) filter_.set_cutoff(base_cutoff_ * filter_envelope());
            s[k] = filter_.process(s[k]);
        }
    }
    for (std::size_t k = 0; k < live; ++k) {
        // The level is applied after the filter, so the filter's ringing fades with the note.
        const double shaped = s[k] * level[k];
        const double t = tremolo_on_ ? 1.0 + tremolo_.next_value() * tremolo_.depth : 1.0;
        const double out = shaped * t * gain_;
        left[k] += pan_left_ * out;
        right[k] += pan_right_ * out;
    }
}

// The layers' sum for each frame: modulators first, then every carrier with the modulation
// aimed at it; divided by the square root of the number heard when above one.
void Voice::render_layers(const double* f, double* s, std::size_t n) {
    std::size_t heard = 0;
    if (fm_) {
        // Modulators get a pass of their own because a carrier may stand before its modulator in
        // the list.
        for (std::size_t j = 0; j < layers_.size(); ++j) {
            if (!layers_[j].fm_target) continue;
            double* mod = &modulation_[j * kChunk];
            for (std::size_t k = 0; k < n; ++k)
                mod[k] = layers_[j].render(f[k], 0) * layers_[j].fm_depth;
        }
    }
    for (std::size_t c = 0; c < layers_.size(); ++c) {
        Layer& layer = layers_[c];
        if (layer.fm_target) continue;
        ++heard;
        // fm_ is tested first, since modulators_of_ is empty without FM and must not be indexed
        // then.
        if (!layer.pitch_envelope && !layer.sampler && (!fm_ || modulators_of_[c].empty())) {
            // The common layer: its oscillator alone, run over the chunk with its wave fixed.
            layer.oscillator.add_run(f, layer.octave_factor, layer.detune_factor, layer.volume, s,
                                     n);
            continue;
        }
        if (!fm_ || modulators_of_[c].empty()) {
            for (std::size_t k = 0; k < n; ++k) s[k] += layer.render(f[k], 0);
            continue;
        }
        for (std::size_t k = 0; k < n; ++k) {
            double input = 0;
            // Several modulators aimed at one carrier are summed, frame by frame, into a single
            // input.
            for (const std::size_t j : modulators_of_[c]) input += modulation_[j * kChunk + k];
            s[k] += layer.render(f[k], input);
        }
    }
    // The count equals the one set_instrument derived the divisor from. Two equal layers of 0.5
    // sum to 1 and come out as 0.707.
    if (heard > 1)
        for (std::size_t k = 0; k < n; ++k) s[k] = s[k] / layer_divisor_;
}

}  // namespace velto::audio
