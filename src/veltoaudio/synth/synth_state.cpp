/*
 * Applies control messages to the voices and renders those voices into the 16-bit stereo output.
 * handle changes the voices and the master volume, and mix reads both, so a message is heard from
 * the next mix call on. Neither takes a lock for the voices, so their calls must not overlap. The
 * bank is read under its shared lock, because other threads may replace instruments in it.
 */
#include "veltoaudio/synth/synth_state.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "veltoaudio/synth/dsp_math.hpp"
#include "veltoaudio/synth/note_setup.hpp"
#include "veltobase/overloaded.hpp"

namespace velto::audio {
namespace {

// omega / (1 + omega) with omega = 2 pi 15 kHz / 44100: the retro output's one-pole low-pass.
constexpr double kRetroLowpass = 0.6812381078680679;

}  // namespace

std::int16_t add_to_mix(std::int16_t mixed, double value) {
    const float scaled = static_cast<float>(value) * 32767.0f;
    std::int64_t add = 0;
    // Converting NaN to an integer is undefined. The clamp to the 32-bit range does the same
    // service for infinities and huge values.
    if (!std::isnan(scaled)) {
        add = static_cast<std::int64_t>(
            std::clamp(scaled, static_cast<float>(std::numeric_limits<std::int32_t>::min()),
                       static_cast<float>(std::numeric_limits<std::int32_t>::max())));
    }
    // The sum is taken in 64 bits, so it cannot wrap before it is saturated: 20000 plus a value of
    // 0.5 (16383 after truncation) is 36383, stored as 32767.
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(mixed + add, -32768, 32767));
}

SynthState::SynthState(std::shared_ptr<SharedInstrumentBank> bank,
                       std::shared_ptr<SampleStore> samples)
    : bank_(std::move(bank)), samples_(std::move(samples)) {}

bool SynthState::retro_mode() const {
    std::shared_lock lock(bank_->mutex);
    return bank_->bank.retro();
}

void SynthState::handle(const SynthMessage& message) {
    namespace sm = synth_message;
    std::visit(Overloaded{
                   [&](const sm::NoteOn& on) { note_on(on); },
                   [&](const sm::NoteOff& off) {
                       // One note-off releases one voice. If the same note was struck twice on
                       // voices 0 and 3, the first message releases voice 0; the second skips it,
                       // as it is no longer Playing, and releases voice 3.
                       for (Voice& voice : voices_) {
                           if (voice.state() == VoiceState::Playing &&
                               voice.channel() == off.channel && voice.note() == off.note) {
                               voice.release();
                               return;
                           }
                       }
                   },
                   [&](const sm::AllNotesOff& all) {
                       for (Voice& voice : voices_)
                           if (voice.channel() == all.channel) voice.release();
                   },
                   [&](const sm::SetVolume& volume) {
                       // The comparison is false for NaN, which therefore becomes 0 instead of
                       // spreading into every later sample.
                       master_volume_ = volume.volume > 0 ? std::min(volume.volume, 1.0) : 0.0;
                   },
                   [&](const auto&) {  // StopAll, Shutdown
                       for (Voice& voice : voices_) voice.reset();
                   },
               },
               message);
}

// Picks the voice for a new note among the first `limit`, preferring a free one. `limit` must be
// at least 1 and at most the size of voices_.
std::size_t SynthState::choose_voice(std::size_t limit) const {
    for (std::size_t v = 0; v < limit; ++v)
        if (voices_[v].state() == VoiceState::Free) return v;
    // The earliest started among the releasing voices, else among all; the lower index on ties.
    const auto earliest = [&](bool releasing_only) -> std::optional<std::size_t> {
        std::optional<std::size_t> best;
        for (std::size_t v = 0; v < limit; ++v) {
            if (releasing_only && voices_[v].state() != VoiceState::Releasing) continue;
            if (!best || stamps_[v] < stamps_[*best]) best = v;
        }
        return best;
    };
    return earliest(true).value_or(earliest(false).value_or(0));
}

void SynthState::note_on(const synth_message::NoteOn& on) {
    // The bank stays read-locked while the voice takes the instrument, so the definition is not
    // copied on this thread.
    std::shared_lock lock(bank_->mutex);
    const InstrumentBank& bank = bank_->bank;
    const InstrumentDefinition* definition = bank.find_instrument(on.instrument);
    if (definition == nullptr) return;
    // The flag is read straight from the bank, not through retro_mode(), which would lock the
    // mutex a second time on this thread.
    const bool retro = bank.retro();
    const std::size_t limit = retro ? kRetroVoices : kSynthVoices;
    // In retro mode mix renders just the first kRetroVoices, so the voices above them are told to
    // end.
    if (retro)
        for (std::size_t v = kRetroVoices; v < kSynthVoices; ++v) voices_[v].fast_release();
    const std::size_t v = choose_voice(limit);
    if (voices_[v].state() != VoiceState::Free) voices_[v].fast_release();
    // Stamps grow with each started note, so the smallest one marks the voice that started first.
    stamps_[v] = ++counter_;
    const auto slots = sample_slots(bank, *samples_, on.instrument, definition->layers.size());
    start_voice(voices_[v], *definition, slots, on.channel, on.note, on.velocity);
}

void SynthState::mix(std::span<std::int16_t> buffer) {
    // Read once, so that the voice limit and the filter stay the same for the whole buffer.
    const bool retro = retro_mode();
    const std::size_t limit = retro ? kRetroVoices : kSynthVoices;
    std::size_t frames = buffer.size() / 2;
    std::int16_t* out = buffer.data();
    while (frames > 0) {
        // A buffer of 600 frames is rendered as 256, 256 and 88.
        const std::size_t n = std::min(frames, kBlock);
        std::fill_n(left_.begin(), n, 0.0);
        std::fill_n(right_.begin(), n, 0.0);
        for (std::size_t v = 0; v < limit; ++v)
            voices_[v].render_add(left_.data(), right_.data(), n);
        for (std::size_t k = 0; k < n; ++k) {
            double left = soft_clip(left_[k] * master_volume_);
            double right = soft_clip(right_[k] * master_volume_);
            if (retro) {
                // The filter memory carries over between blocks and buffers, which avoids a jump
                // at their borders. From rest, a constant input of 1 gives 0.681, then 0.898.
                lowpass_left_ += kRetroLowpass * (left - lowpass_left_);
                lowpass_right_ += kRetroLowpass * (right - lowpass_right_);
                left = lowpass_left_;
                right = lowpass_right_;
            }
            out[0] = add_to_mix(out[0], left);
            out[1] = add_to_mix(out[1], right);
            out += 2;
        }
        frames -= n;
    }
}

}  // namespace velto::audio
