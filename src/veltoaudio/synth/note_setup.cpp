/*
 * Finds the decoded sample for each layer of an instrument and sets a voice playing a note with
 * them. sample_slots builds the list by layer index, and start_voice takes such a list along with
 * the instrument definition.
 */
#include "veltoaudio/synth/note_setup.hpp"

namespace velto::audio {

std::vector<std::optional<SampleSlot>> sample_slots(const InstrumentBank& bank,
                                                    const SampleStore& store,
                                                    std::uint32_t instrument,
                                                    std::size_t layer_count) {
    std::vector<std::optional<SampleSlot>> slots(layer_count);
    for (std::size_t j = 0; j < layer_count; ++j) {
        const SampleBinding* binding =
            bank.sample_binding(instrument, static_cast<std::uint32_t>(j));
        // A skipped layer keeps an empty slot, so slot j still belongs to layer j.
        if (!binding) continue;
        auto sample = store.get(binding->wav_handle);
        if (!sample) continue;
        const auto loop = binding->loop_points;
        // The slot shares ownership of the sample, so replacing the name in the store leaves it
        // intact.
        slots[j] = SampleSlot{std::move(sample),       loop.has_value(), loop ? loop->first : 0,
                              loop ? loop->second : 0, bank.retro(),     binding->base_note};
    }
    return slots;
}

void start_voice(Voice& voice, const InstrumentDefinition& definition,
                 std::span<const std::optional<SampleSlot>> slots, std::uint8_t channel,
                 std::uint8_t note, double velocity) {
    voice.set_instrument(definition);
    voice.bind_samples(slots);
    voice.note_on(channel, note, velocity, note_frequency(note));
}

}  // namespace velto::audio
