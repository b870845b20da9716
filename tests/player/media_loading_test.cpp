// FFmpeg and the libraries it pulls in are opened when a game first uses a video, not when the
// player starts: a run without video never maps them, one with video does, and a run whose
// FFmpeg cannot be loaded gets the failure as the statement's runtime error and ends normally.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../veltocore/video/media_clips.hpp"
#include "play_sandbox.hpp"
#include "player_process.hpp"
#include "running_game_maps.hpp"
#include "veltomedia/media_input.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::Sandbox;

bool maps_ffmpeg(const std::string& maps) {
    for (const std::string& file : velto::media::ffmpeg_library_files())
        if (velto::testing::maps_library(maps, file)) return true;
    return false;
}

void make_clip(const fs::path& file) {
    using namespace velto::core::testing;
    ASSERT_TRUE(write_clip(file, solid("red", 32, 32, 20, 0.2) + kMp4Video))
        << "ffmpeg could not make the clip";
}

struct MappingCase {
    const char* name;
    const char* first_lines;  // before the game says it is ready and waits
    bool mapped;
};

class MediaLoading : public ::testing::TestWithParam<MappingCase> {};

TEST_P(MediaLoading, FfmpegIsMappedOnlyOnceAGameUsesAVideo) {
    const MappingCase& c = GetParam();
    Sandbox sandbox;
    const fs::path game = sandbox.root() / "game";
    fs::create_directories(game);
    make_clip(game / "clip.mp4");
    const velto::testing::RunningMaps running =
        velto::testing::maps_once_ready(sandbox, game, c.first_lines);
    ASSERT_TRUE(running.ready) << "the game never got ready: " << running.run.err;
    EXPECT_TRUE(velto::testing::maps_library(running.maps, "veltoplayer"))
        << "not the player's maps";
    EXPECT_EQ(maps_ffmpeg(running.maps), c.mapped) << running.maps;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MediaLoading,
    ::testing::Values(MappingCase{"NoVideo", "PRINT \"hello\"\n", false},
                      MappingCase{"LoadedVideo", "LOADVIDEO \"clip.mp4\", \"intro\"\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A library that is there but broken fails the load as a missing one does; the dynamic
// loader's text names the file.
TEST(MediaLoadingFailure, AnUnloadableFfmpegIsTheRuntimeErrorOfTheVideoStatement) {
    Sandbox sandbox;
    const fs::path game = sandbox.root() / "game";
    const fs::path libraries = sandbox.root() / "lib";
    fs::create_directories(game);
    fs::create_directories(libraries);
    const std::string first = velto::media::ffmpeg_library_files().front();
    std::ofstream(libraries / first) << "not a library";
    make_clip(game / "clip.mp4");
    std::ofstream(game / "main.bas") << "PRINT \"before\"\n"
                                        "LOADVIDEO \"clip.mp4\", \"intro\"\n"
                                        "PRINT \"after\"\n";
    ProcessOptions options;
    options.env.emplace_back("LD_LIBRARY_PATH", libraries.string());
    const ProcessRun run = sandbox.play(game, options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("Failed to open video: FFmpeg could not be loaded: " +
                           (libraries / first).string()),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Location: line 2"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, velto::testing::terminal_text("before\n"));
}

}  // namespace
