// Games on a machine without a sound device, with the audio driver forced absent (a driver that
// does not exist, or ALSA asked for a card that is not there): one warning, no lines of ALSA's
// own, and the game's sounds load and play silently, a foreground PLAY taking its notes' time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../veltoaudio/wav_samples.hpp"
#include "../veltocore/files/temp_folder.hpp"
#include "window_game.hpp"

namespace {

namespace fs = std::filesystem;
using velto::core::testing::write_file;
using velto::testing::kOnNullEngines;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::Sandbox;

const fs::path kExamples = fs::path(VELTO_TEST_DATA_DIR) / ".." / ".." / ".." / "examples";

using Environment = std::vector<std::pair<std::string, std::string>>;

// The ways a machine has no sound device, as the environment can make them anywhere; and a
// machine whose SDL2_mixer does not load (a broken file of its name first on the library path,
// in `libraries`).
std::vector<Environment> no_device(const fs::path& libraries) {
    write_file(libraries / "libSDL2_mixer-2.0.so.0", "not a library");
    return {{{"SDL_AUDIODRIVER", "no_such_driver"}},
            {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CARD", "7"}},
            {{"LD_LIBRARY_PATH", libraries.string()}}};
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class WithoutASoundDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        if (kOnNullEngines) GTEST_SKIP() << "the null engines open no sound device";
    }
};

TEST_F(WithoutASoundDevice, AGameThatLoadsAndPlaysWavMp3AndMmlRunsToItsEndWithOneWarning) {
    Sandbox sandbox;
    const fs::path game = sandbox.root() / "games" / "sounds";
    const auto wav = velto::audio::testing::make_wav(velto::audio::testing::tone(440, 0.5, 8000));
    write_file(game / "blip.wav", std::string(wav.begin(), wav.end()));
    write_file(game / "tone.mp3", file_bytes(fs::path(VELTO_TEST_DATA_DIR) / ".." / ".." /
                                             "veltoaudio" / "data" / "tone.mp3"));
    write_file(game / "main.bas",
               "LOADWAV \"blip.wav\", \"blip\"\n"
               "LOADMP3 \"tone.mp3\", \"tone\"\n"
               "PLAYWAV \"blip\"\n"
               "PLAYMP3 \"tone\", 1, 0.5\n"
               "T0 = TIMER\n"
               "PLAY \"T240 L8 CDEFGAB>C\"\n"  // eight eighths at 240: one second
               "IF TIMER - T0 >= 0.95 THEN PRINT \"timed\" ELSE PRINT \"too quick\"\n"
               "PLAY BACKGROUND \"CDE\"\n"
               "SOUND 440, 2\n"
               "BEEP\n"
               "FADEMP3 OUT \"tone\" DURATION 0.1\n"
               "STOPWAV\n"
               "FREE WAV \"blip\"\n"
               "PRINT \"done\"\n");
    for (const Environment& env : no_device(sandbox.root() / "lib")) {
        SCOPED_TRACE(env.back().first + "=" + env.back().second);
        ProcessOptions options;
        options.env = env;
        const ProcessRun run = sandbox.play(game, options);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out, "timed\ndone\n");
        EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;
        EXPECT_TRUE(run.err.starts_with("[veltoplayer] Warning: Failed to initialize audio: "))
            << run.err;
        EXPECT_EQ(count_of(run.err, "\n"), 1u) << run.err;
    }
}

TEST_F(WithoutASoundDevice, StarPatrolPlaysToItsEndInAWindow) {
    VELTO_REQUIRE_DISPLAY();
    Sandbox sandbox;
    ProcessOptions options;
    options.display = true;
    options.env = no_device(sandbox.root() / "lib").front();
    options.limit = std::chrono::seconds(60);
    const ProcessRun run = sandbox.play(kExamples / "star_patrol", options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(count_of(run.err, "Warning: "), 1u) << run.err;
    EXPECT_EQ(run.err.find("Velto-tan here!"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[veltoplayer] Loaded music.vbm\n"), std::string::npos) << run.err;
}

}  // namespace
