// A game's music bank as the player loads it at start on the audio engine (SDL's null device in
// CI): the start-up lines, and a bank asking for an absurdly long song, which must hold up
// neither the game nor its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "player_process.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::ProcessRun;
using velto::testing::run_process;

// The null engines accept every bank without looking at it.
const bool kOnNullEngines = [] {
    const char* engines = std::getenv("VELTO_ENGINES");
    return engines != nullptr && std::string_view(engines) == "null";
}();

const std::string kSong =
    R"({"songs": {"Theme": {"name": "theme", "loop": true, "patterns": {"P": {"tracks": [
        {"channel": 1, "instrument": 1, "volume": 80, "notes": "C D E F G"}]}},
        "arrangement": [{"pattern": "P", "repeat": REPEAT}]}}})";

ProcessRun play_with_bank(const std::string& bank) {
    const fs::path game =
        fs::path(::testing::TempDir()) / ("music_game_" + std::to_string(getpid()) + "_" +
                                          std::to_string(std::hash<std::string>{}(bank)));
    fs::create_directories(game);
    std::ofstream(game / "main.bas") << "PRINT \"started\"\n";
    std::ofstream(game / "music.vbm") << bank;
    ProcessRun run = run_process(VELTOPLAYER_BIN, {"--no-splash", game.string()});
    fs::remove_all(game);
    return run;
}

std::string with_repeat(const std::string& repeat) {
    std::string bank = kSong;
    bank.replace(bank.find("REPEAT"), 6, repeat);
    return bank;
}

TEST(MusicBankAtStart, TheLoadIsReportedAndTheGameRuns) {
    const struct {
        std::string bank;
        std::string line;
    } cases[] = {
        {with_repeat("2"), "[veltoplayer] Loaded music.vbm\n"},
        {"{\"songs\": 3}",
         "[veltoplayer] Warning: Failed to load music.vbm: Failed to parse music "
         "bank: "},
        // Billions of repetitions: the bank loads, the song is refused when it is rendered.
        {with_repeat("4294967295"),
         "[veltoplayer] Warning: Failed to load music.vbm: Failed to render music 'THEME': "},
    };
    for (const auto& c : cases) {
        const ProcessRun run = play_with_bank(c.bank);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, "started\n");
        const std::string expected = kOnNullEngines ? "[veltoplayer] Loaded music.vbm\n" : c.line;
        EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Failed to initialize audio"), std::string::npos) << run.err;
    }
}

}  // namespace
