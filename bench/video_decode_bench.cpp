// Decoding, scaling to RGBA and copying the frames of a 1280x720 clip, as a playback thread does
// for each frame (without pacing). The "fps" counter is the frames per second one thread
// reaches; the target is 120 or better. The clip is made with ffmpeg when the benchmark starts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "veltocore/video/video_load.hpp"
#include "veltocore/video/video_playback.hpp"

namespace {

using namespace velto::core;

const std::vector<std::uint8_t>& clip() {
    static const std::vector<std::uint8_t> bytes = [] {
        const auto path = std::filesystem::temp_directory_path() /
                          ("velto-bench-" + std::to_string(::getpid()) + ".mp4");
        const std::string command =
            "ffmpeg -nostdin -y -loglevel error -f lavfi -i "
            "testsrc=size=1280x720:rate=30:duration=4 "
            "-c:v libx264 -pix_fmt yuv420p '" +
            path.string() + "'";
        if (std::system(command.c_str()) != 0) return std::vector<std::uint8_t>{};
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> out{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
        std::filesystem::remove(path);
        return out;
    }();
    return bytes;
}

// Takes every frame at once: the pacing sleeps return immediately.
class NoWaitClock final : public PlaybackClock {
  public:
    TimePoint now() override { return Clock::now(); }
    void sleep_until(TimePoint) override {}
    void sleep_for(Duration) override {}
};

class CountingChannel final : public velto::gfxproto::GfxMessageChannel {
  public:
    velto::Status send(velto::gfxproto::GfxCommand command) override {
        if (auto* frame = std::get_if<velto::gfxproto::VideoFrame>(&command.as_variant()))
            bytes += frame->data.size(), ++frames;
        return velto::ok_status();
    }
    velto::Result<velto::gfxproto::GfxEvent> send_blocking(velto::gfxproto::GfxCommand) override {
        return velto::make_error("unused");
    }
    velto::Result<std::optional<velto::gfxproto::GfxEvent>> try_recv_event() override {
        return std::optional<velto::gfxproto::GfxEvent>{};
    }
    velto::Result<velto::gfxproto::GfxEvent> recv_event() override {
        return velto::make_error("unused");
    }
    std::size_t frames = 0;
    std::size_t bytes = 0;
};

void BM_DecodeScaleCopy720p(benchmark::State& state) {
    auto entry = load_video_entry("bench", clip());
    if (!entry) {
        state.SkipWithError(entry.error().c_str());
        return;
    }
    NoWaitClock clock;
    CountingChannel graphics;
    for (auto _ : state) {
        PlaybackControl control;
        PlaybackEvents events;
        run_video_playback(events, *entry, graphics, control, {0, 1280, 720, false}, clock);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(graphics.frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeScaleCopy720p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
