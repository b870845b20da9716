// The live synthesizer's sounding side, touched only on the mixer's audio thread (and by tests):
// 32 voices with their start stamps, the master volume and the retro output filter. It takes
// control messages (note on and off, stop, volume) and adds the voices' stereo sum into each
// mixed 16-bit buffer, soft-clipped and saturated.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <variant>
#include <vector>

#include "veltoaudio/synth/instrument_bank.hpp"
#include "veltoaudio/synth/sample_store.hpp"
#include "veltoaudio/synth/voice.hpp"

namespace velto::audio {

namespace synth_message {
struct NoteOn {
    std::uint8_t channel = 0;
    std::uint8_t note = 0;  // MIDI number
    std::uint32_t instrument = 0;
    double velocity = 0;
};
struct NoteOff {
    std::uint8_t channel = 0;
    std::uint8_t note = 0;
};
struct AllNotesOff {
    std::uint8_t channel = 0;
};
struct StopAll {};
struct SetVolume {
    double volume = 0;
};
struct Shutdown {};
}  // namespace synth_message

using SynthMessage =
    std::variant<synth_message::NoteOn, synth_message::NoteOff, synth_message::AllNotesOff,
                 synth_message::StopAll, synth_message::SetVolume, synth_message::Shutdown>;

inline constexpr std::size_t kSynthVoices = 32;
// Voices heard in retro mode.
inline constexpr std::size_t kRetroVoices = 8;

// A channel value in -1..1 as a 16-bit sample added to what the mixer wrote there: narrowed to
// single precision, scaled by 32767, truncated (NaN adds nothing), the sum saturated.
[[nodiscard]] std::int16_t add_to_mix(std::int16_t mixed, double value);

class SynthState {
  public:
    SynthState(std::shared_ptr<SharedInstrumentBank> bank, std::shared_ptr<SampleStore> samples);

    void handle(const SynthMessage& message);
    // Adds the voices into the buffer of interleaved stereo samples; a last odd sample stays.
    void mix(std::span<std::int16_t> buffer);

    [[nodiscard]] const Voice& voice(std::size_t index) const { return voices_[index]; }
    [[nodiscard]] double master_volume() const { return master_volume_; }

  private:
    // Frames rendered in one pass.
    static constexpr std::size_t kBlock = 256;

    void note_on(const synth_message::NoteOn& on);
    [[nodiscard]] std::size_t choose_voice(std::size_t limit) const;
    [[nodiscard]] bool retro_mode() const;

    std::shared_ptr<SharedInstrumentBank> bank_;
    std::shared_ptr<SampleStore> samples_;
    std::array<Voice, kSynthVoices> voices_{};
    std::array<std::uint64_t, kSynthVoices> stamps_{};
    std::uint64_t counter_ = 0;
    double master_volume_ = 0.8;
    double lowpass_left_ = 0;
    double lowpass_right_ = 0;
    std::array<double, kBlock> left_{};
    std::array<double, kBlock> right_{};
};

}  // namespace velto::audio
