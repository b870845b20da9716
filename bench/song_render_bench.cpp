// Rendering a three-minute song of four tracks (lead, bass, chords and drums on presets with
// filters, vibrato, pitch glides and noise) into its WAVE image, once-only and looping, on one
// thread. The "realtime" counter says how many seconds of sound one second of work renders.
#include <benchmark/benchmark.h>

#include "veltoaudio/song_renderer.hpp"

namespace {

using namespace velto::audio;

constexpr double kSongSeconds = 180.0;

// Two bars at 120 beats per minute (4 s), played 45 times.
const char* const kBank = R"({"songs": {"Bench": {"name": "bench", "tempo": 120,
  "patterns": {"Loop": {"tracks": [
    {"channel": 1, "instrument": 18, "volume": 90,
     "notes": "L8 O5 C E G E A G E D C E G > C < B G E D"},
    {"channel": 2, "instrument": 13, "volume": 100, "notes": "L4 O2 C C G G A A F G"},
    {"channel": 3, "instrument": 19, "volume": 70, "notes": "O4 [C E G]1 [A > C E]1"},
    {"channel": 4, "instrument": 30, "volume": 100,
     "notes": "L8 C I32 C I31 C I32 C I30 C I32 C I31 C I33 C I30 C I32 C I31 C I32 C I30 C I32 C I31 C I36 C"}
  ]}},
  "arrangement": [{"pattern": "Loop", "repeat": 45}]}}})";

MusicManager& manager() {
    static MusicManager music = [] {
        MusicManager m(std::make_shared<SharedInstrumentBank>(), SampleStore::new_shared());
        if (!m.load_bank(kBank).ok()) std::abort();
        return m;
    }();
    return music;
}

void BM_RenderSong(benchmark::State& state) {
    const bool loop = state.range(0) != 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto image = render_song_wav(manager(), "Bench", loop);
        if (!image.ok()) state.SkipWithError(image.error().c_str());
        bytes = image.ok() ? image->size() : 0;
        benchmark::DoNotOptimize(image);
    }
    state.counters["realtime"] = benchmark::Counter(
        kSongSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_RenderSong)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
