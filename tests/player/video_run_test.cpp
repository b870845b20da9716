// A game plays a short clip to its end with WAITVIDEO without a display, in both player variants
// (terminal and null engines); the clip is made with ffmpeg when the test runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../veltocore/video/media_clips.hpp"
#include "play_sandbox.hpp"
#include "player_process.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::run_process;
using velto::testing::terminal_text;

TEST(VideoRun, AGamePlaysAClipToItsEndAndWaitsForIt) {
    const fs::path game =
        fs::path(::testing::TempDir()) / ("video_game_" + std::to_string(getpid()));
    fs::create_directories(game);
    using namespace velto::core::testing;
    ASSERT_TRUE(write_clip(game / "clip.mp4",
                           solid("red", 32, 32, 20, 0.5) + " " + sine(0.5) + kMp4Video + kMp4Sound))
        << "ffmpeg could not make the clip";
    std::ofstream(game / "main.bas") << "LOADVIDEO \"clip.mp4\", \"intro\"\n"
                                        "PLAYVIDEO \"intro\", 1\n"
                                        "WAITVIDEO \"intro\"\n"
                                        "PRINT \"done\"\n"
                                        "PLAYVIDEO \"nothing\"\n"
                                        "WAITVIDEO \"nothing\"\n";
    ProcessRun run = run_process(VELTOPLAYER_BIN, {"--no-splash", game.string()}, ProcessOptions{});
    fs::remove_all(game);
    EXPECT_FALSE(run.timed_out);
    // On the null engines PRINT goes to the default screen; the error of the last line shows
    // that the wait for the clip returned there as well.
    EXPECT_EQ(run.out, terminal_text("done\n")) << run.err;
    EXPECT_NE(run.err.find("Location: line 6"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Error waiting for video 'nothing': Video 'nothing' not loaded"),
              std::string::npos)
        << run.err;
}

// FFmpeg's own complaints come through the player's log, tagged with the component that asked:
// a video that cannot be read, and an MP3 read by LIPSYNC.
TEST(VideoRun, FfmpegLinesAreTaggedWarningsOfTheirComponent) {
    const fs::path game =
        fs::path(::testing::TempDir()) / ("ffmpeg_log_" + std::to_string(getpid()));
    fs::create_directories(game);
    using namespace velto::core::testing;
    ASSERT_TRUE(write_clip(game / "voice.mp3", sine(0.5) + " -c:a libmp3lame -b:a 64k"))
        << "ffmpeg could not make the clip";
    std::ofstream(game / "broken.mp4", std::ios::binary) << std::string(
        "\0\0\0\x18"
        "ftypmp42"
        "\0\0\0\0",
        16);
    std::ofstream(game / "main.bas") << "X = LIPSYNC(\"voice.mp3\")\n"
                                        "PRINT \"analysed\"\n"
                                        "LOADVIDEO \"broken.mp4\", \"v\"\n";
    const ProcessRun run =
        run_process(VELTOPLAYER_BIN, {"--no-splash", game.string()}, ProcessOptions{});
    fs::remove_all(game);
    EXPECT_EQ(run.out, terminal_text("analysed\n")) << run.err;
    EXPECT_NE(run.err.find("[veltoaudio] Warning: mp3float: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[veltovideo] Warning: mov,mp4,m4a,3gp,3g2,mj2: "), std::string::npos)
        << run.err;
    // No line in FFmpeg's own form ("[mp3float @ 0x...] ...").
    EXPECT_EQ(run.err.find(" @ 0x"), std::string::npos) << run.err;
}

}  // namespace
