// The synthesizer's post-mix callback as the mixer's audio thread runs it: 32 held notes on
// sustaining presets (filters, vibrato, several layers) rendered into one 1024-frame buffer of
// the mixer. A buffer lasts 23.2 ms of sound; the callback must take well under that (3 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "veltoaudio/synth/presets.hpp"
#include "veltoaudio/synth/synthesizer.hpp"

namespace {

using namespace velto::audio;

void BM_SynthCallback32Voices(benchmark::State& state) {
    auto bank = std::make_shared<SharedInstrumentBank>();
    SynthSlot slot;
    SynthQueue queue;
    slot.state = std::make_unique<SynthState>(bank, SampleStore::new_shared());
    // Presets that hold their notes, so that every voice sounds through the whole run.
    std::vector<std::uint32_t> held;
    for (const InstrumentDefinition& preset : builtin_presets())
        if (preset.envelope.sustain > 0.1 && !preset.percussion.value_or(false))
            held.push_back(static_cast<std::uint32_t>(&preset - builtin_presets().data()));
    for (std::uint8_t v = 0; v < kSynthVoices; ++v)
        queue.push(synth_message::NoteOn{v, static_cast<std::uint8_t>(40 + v),
                                         held[v % held.size()], 0.5});
    std::vector<std::int16_t> buffer(2 * 1024);
    run_synth_callback(slot, queue, buffer);
    std::size_t sounding = 0;
    for (std::size_t v = 0; v < kSynthVoices; ++v)
        sounding += slot.state->voice(v).state() != VoiceState::Free;
    for (auto _ : state) {
        std::fill(buffer.begin(), buffer.end(), std::int16_t{0});
        run_synth_callback(slot, queue, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["voices"] = static_cast<double>(sounding);
}
BENCHMARK(BM_SynthCallback32Voices)->Unit(benchmark::kMillisecond);

}  // namespace
