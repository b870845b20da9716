// What a game sounds like, captured from SDL's disk driver (the raw 44.1 kHz 16-bit stereo
// stream the mixer would have played) and measured in windows of 20 ms: a video's sound after
// PAUSEVIDEO and RESUMEVIDEO, and after SEEKVIDEO into a clip with one key frame. The clips are
// made with ffmpeg when the test runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../veltocore/files/temp_folder.hpp"
#include "../veltocore/video/media_clips.hpp"
#include "play_sandbox.hpp"

namespace {

namespace fs = std::filesystem;
using velto::core::testing::write_file;
using velto::testing::kOnNullEngines;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::Sandbox;

constexpr double kWindowSeconds = 0.02;

// The captured stream as sounding or silent windows.
struct Capture {
    std::vector<bool> sounding;

    // Sounding stretches, as (start, length) in seconds; gaps of a window or two (a buffer
    // boundary) do not split a stretch.
    [[nodiscard]] std::vector<std::pair<double, double>> stretches() const {
        std::vector<std::pair<double, double>> out;
        std::size_t quiet = 0;
        for (std::size_t i = 0; i < sounding.size(); ++i) {
            if (!sounding[i]) {
                ++quiet;
                continue;
            }
            const double at = static_cast<double>(i) * kWindowSeconds;
            if (out.empty() || quiet > 2)
                out.emplace_back(at, kWindowSeconds);
            else
                out.back().second = at + kWindowSeconds - out.back().first;
            quiet = 0;
        }
        return out;
    }
    [[nodiscard]] double sounding_seconds() const {
        double total = 0;
        for (const auto& [start, length] : stretches()) total += length;
        return total;
    }
};

Capture read_capture(const fs::path& raw) {
    const std::string bytes = velto::testing::read_whole(raw);
    const std::size_t window = static_cast<std::size_t>(44100 * kWindowSeconds) * 4;
    Capture capture;
    for (std::size_t at = 0; at + window <= bytes.size(); at += window) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; i += 2) {
            const auto sample = static_cast<std::int16_t>(
                static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8);
            sum += static_cast<double>(sample) * sample;
        }
        capture.sounding.push_back(std::sqrt(sum / (window / 2.0)) > 500);
    }
    return capture;
}

class CapturedSound : public ::testing::Test {
  protected:
    void SetUp() override {
        if (kOnNullEngines) GTEST_SKIP() << "the null audio engine makes no sound";
    }
    // Plays the game folder with the mixer writing to a file; what it printed, and the capture.
    std::pair<ProcessRun, Capture> play(const fs::path& game) {
        const fs::path raw = sandbox.root() / "captured.raw";
        ProcessOptions options;
        options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", raw.string()}};
        ProcessRun run = sandbox.play(game, options);
        return {std::move(run), read_capture(raw)};
    }
    Sandbox sandbox;
};

std::string stretches_text(const Capture& capture) {
    std::string text;
    for (const auto& [start, length] : capture.stretches())
        text += std::to_string(start) + "+" + std::to_string(length) + " ";
    return text;
}

// A 2 s tone paused after half a second for 0.7 s: the tone stops, then plays its remaining
// 1.5 s after the resume.
TEST_F(CapturedSound, AVideosSoundResumesWhereItWasPaused) {
    using namespace velto::core::testing;
    const fs::path game = sandbox.root() / "games" / "pause";
    fs::create_directories(game);
    ASSERT_TRUE(write_clip(game / "clip.mp4",
                           solid("red", 32, 32, 10, 2.0) + " " + sine(2.0) + kMp4Video + kMp4Sound))
        << "ffmpeg could not make the clip";
    write_file(game / "main.bas",
               "LOADVIDEO \"clip.mp4\", \"v\"\nPLAYVIDEO \"v\"\nDELAY 500\nPAUSEVIDEO \"v\"\n"
               "DELAY 700\nRESUMEVIDEO \"v\"\nWAITVIDEO \"v\"\n");
    const auto [run, capture] = play(game);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const auto stretches = capture.stretches();
    ASSERT_EQ(stretches.size(), 2u) << stretches_text(capture);
    EXPECT_NEAR(stretches[0].second, 0.5, 0.15) << stretches_text(capture);
    const double gap = stretches[1].first - (stretches[0].first + stretches[0].second);
    EXPECT_NEAR(gap, 0.7, 0.15) << stretches_text(capture);
    EXPECT_NEAR(capture.sounding_seconds(), 2.0, 0.2) << stretches_text(capture);
}

// A clip silent for 2 s and then sounding for 2 s, with its only key frame at the start, sought
// to 2.5 s: the tone starts at once and plays the 1.5 s left, and the clip ends with it.
TEST_F(CapturedSound, AVideoSoughtGoesOnFromTheTargetInPictureAndSound) {
    using namespace velto::core::testing;
    const fs::path game = sandbox.root() / "games" / "seek";
    fs::create_directories(game);
    ASSERT_TRUE(write_clip(game / "clip.mp4",
                           solid("red", 32, 32, 10, 4.0) +
                               " -f lavfi -i \"aevalsrc=if(gte(t\\,2)\\,0.5*sin(2*PI*440*t)\\,0)"
                               ":s=44100:d=4\"" +
                               kMp4Video + " -g 100" + kMp4Sound))
        << "ffmpeg could not make the clip";
    write_file(game / "main.bas",
               "LOADVIDEO \"clip.mp4\", \"v\"\nPLAYVIDEO \"v\"\nT0 = TIMER\nDELAY 200\n"
               "SEEKVIDEO \"v\", 2.5\nWAITVIDEO \"v\"\nPRINT TIMER - T0\n");
    const auto [run, capture] = play(game);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const auto stretches = capture.stretches();
    ASSERT_EQ(stretches.size(), 1u) << stretches_text(capture);
    EXPECT_NEAR(stretches[0].second, 1.5, 0.2) << stretches_text(capture);
    // The picture went on from 2.5 s too: the clip was over about 1.7 s after it started.
    EXPECT_NEAR(std::stod(run.out), 1.7, 0.4) << run.out;
}

}  // namespace
