// The note-on preparation shared by the live synthesizer and the song renderer: the samples
// bound to an instrument's layers, and a voice started on a note.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "veltoaudio/synth/instrument_bank.hpp"
#include "veltoaudio/synth/sample_store.hpp"
#include "veltoaudio/synth/voice.hpp"

namespace velto::audio {

// One slot per layer: the sample that the layer's binding (its own, else the instrument's)
// names, when the store holds it; Gaussian interpolation in retro mode. The caller holds the
// bank's read lock.
[[nodiscard]] std::vector<std::optional<SampleSlot>> sample_slots(const InstrumentBank& bank,
                                                                  const SampleStore& store,
                                                                  std::uint32_t instrument,
                                                                  std::size_t layer_count);

// Assigns the instrument and its samples to the voice and starts the note at its frequency.
void start_voice(Voice& voice, const InstrumentDefinition& definition,
                 std::span<const std::optional<SampleSlot>> slots, std::uint8_t channel,
                 std::uint8_t note, double velocity);

}  // namespace velto::audio
