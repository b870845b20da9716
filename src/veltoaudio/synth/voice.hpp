// One synthesizer voice: one note of one instrument rendered frame by frame at 44100 Hz, with
// its layers (oscillators, samples, frequency modulation), amplitude and filter envelopes,
// pitch glides, vibrato, tremolo and equal-power pan. The live synthesizer and the song
// renderer both play through it. A voice copies what it needs from the instrument when it is
// assigned, so later changes to the bank do not touch a sounding note.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "veltoaudio/synth/instrument.hpp"
#include "veltoaudio/synth/modulation.hpp"
#include "veltoaudio/synth/oscillator.hpp"
#include "veltoaudio/synth/sample_store.hpp"

namespace velto::audio {

struct StereoFrame {
    double left = 0;
    double right = 0;
};

// A decoded sample given to one layer of a note.
struct SampleSlot {
    std::shared_ptr<const DecodedSample> sample;
    bool looping = false;
    std::uint32_t loop_start = 0;
    std::uint32_t loop_end = 0;
    bool gaussian = false;        // 4-tap Gaussian interpolation (retro mode) instead of linear
    std::uint8_t base_note = 69;  // the note at which the sample plays at its own speed
};

enum class VoiceState : std::uint8_t { Free, Playing, Releasing };

class Voice {
  public:
    void set_instrument(const InstrumentDefinition& def);
    // Slot i goes to layer i; layers beyond the list, and empty slots, play their oscillator.
    void bind_samples(std::span<const std::optional<SampleSlot>> slots);
    void note_on(std::uint8_t channel, std::uint8_t note, double velocity, double frequency);
    // A playing voice begins its release.
    void release();
    // A sounding voice begins a release of 0.005 s (kept until the next instrument).
    void fast_release();
    // Silence and free at once.
    void reset();
    StereoFrame render();
    // Renders n frames and adds them to the two channel buffers.
    void render_add(double* left, double* right, std::size_t n);

    [[nodiscard]] VoiceState state() const { return state_; }
    [[nodiscard]] std::uint8_t channel() const { return channel_; }
    [[nodiscard]] std::uint8_t note() const { return note_; }
    [[nodiscard]] double amp_level() const { return amp_level_; }

  private:
    enum Stage : std::uint8_t { Idle, Attack, Decay, Sustain, Release, Done, NoEnvelope = 5 };

    struct Layer {
        std::optional<std::size_t> fm_target;
        Oscillator oscillator;
        std::optional<SamplePlayer> sampler;
        std::optional<PitchEnvelopeState> pitch_envelope;
        double volume = 1;
        double octave_factor = 1;  // 2^octave
        double detune_factor = 1;  // 2^(detune / 1200)
        double fm_depth = 0;
        double sample_base = 440;  // the frequency at which the sample plays at its own speed

        [[gnu::always_inline]] inline double render(double f, double input);
        void restart();
    };

    // Frames rendered in one pass over the voice's parts.
    static constexpr std::size_t kChunk = 256;
    void render_chunk(double* left, double* right, std::size_t n);
    void render_layers(const double* f, double* s, std::size_t n);
    // The filter envelope (waiting in the given stage) and both LFOs back at their start.
    void rewind_modulation(std::uint8_t filter_stage);
    double filter_envelope();
    double amplitude_envelope();

    std::optional<double> fixed_frequency_;
    std::vector<Layer> layers_;
    bool fm_ = false;
    double layer_divisor_ = 1;  // the square root of the number of heard layers, when above one
    // For each carrier, the modulators aimed at it, in layer order (only with FM).
    std::vector<std::vector<std::size_t>> modulators_of_;
    std::vector<double> modulation_;  // each modulator's output over a chunk
    Lfo vibrato_;
    bool vibrato_on_ = false;
    Lfo tremolo_;
    bool tremolo_on_ = false;
    Biquad filter_;
    std::optional<PitchEnvelopeState> pitch_envelope_;

    double attack_ = 0.01, decay_ = 0.1, sustain_ = 0.7, release_ = 0.2;
    // The per-frame changes of the level in each stage, computed when their terms change.
    double attack_step_ = 0, decay_step_ = 0, release_step_ = 0;
    double amp_level_ = 0, amp_elapsed_ = 0, amp_release_start_ = 0;
    std::uint8_t amp_stage_ = Idle;

    double filter_attack_ = 0, filter_decay_ = 0, filter_sustain_ = 0, filter_release_ = 0;
    double filter_peak_ = 1, base_cutoff_ = 0;
    double filter_level_ = 1, filter_elapsed_ = 0, filter_release_start_ = 1;
    std::uint8_t filter_stage_ = NoEnvelope;

    double frequency_ = 440.0;
    double instrument_volume_ = 1.0;
    double gain_ = 1.0;
    double pan_left_ = 0.7071067811865476;  // cos and sin of the pan angle
    double pan_right_ = 0.7071067811865475;
    bool percussion_ = false;
    VoiceState state_ = VoiceState::Free;
    std::uint8_t note_ = 0;
    std::uint8_t channel_ = 0;
};

}  // namespace velto::audio
