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

}  // namespace
