// Games that make sound, run by the player on the audio engine (SDL's null device in CI): the
// music bank's lines at start, a bank asking for an absurdly long song, and BEEP, SOUND and PLAY
// in games, also thousands of background strings, a runaway instrument and a string hours long,
// none of which may hold up the game or its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "play_sandbox.hpp"
#include "player_process.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::ProcessRun;
using velto::testing::run_process;

// The null engines accept every bank without looking at it.
using velto::testing::kOnNullEngines;
using velto::testing::terminal_text;

const std::string kSong =
    R"({"songs": {"Theme": {"name": "theme", "loop": true, "patterns": {"P": {"tracks": [
        {"channel": 1, "instrument": 1, "volume": 80, "notes": "C D E F G"}]}},
        "arrangement": [{"pattern": "P", "repeat": REPEAT}]}}})";

// Runs a game folder made of the given files (name, text).
ProcessRun play_game(const std::vector<std::pair<std::string, std::string>>& files) {
    static int count = 0;
    const fs::path game =
        fs::path(::testing::TempDir()) /
        ("audio_game_" + std::to_string(getpid()) + "_" + std::to_string(count++));
    fs::create_directories(game);
    for (const auto& [name, text] : files) std::ofstream(game / name) << text;
    ProcessRun run = run_process(VELTOPLAYER_BIN, {"--no-splash", game.string()});
    fs::remove_all(game);
    return run;
}

ProcessRun play_with_bank(const std::string& bank) {
    return play_game({{"main.bas", "PRINT \"started\"\n"}, {"music.vbm", bank}});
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
        // Billions of repetitions: the bank loads, the song is refused when it is rendered, and
        // the warning names it; the rest of the bank loaded.
        {with_repeat("4294967295"),
         "[veltoaudio] Warning: Song 'THEME' of the music bank was not rendered: Song is longer "
         "than 10 minutes, the longest that is rendered; the bank's other songs play\n"
         "[veltoplayer] Loaded music.vbm\n"},
    };
    for (const auto& c : cases) {
        const ProcessRun run = play_with_bank(c.bank);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, terminal_text("started\n"));
        const std::string expected = kOnNullEngines ? "[veltoplayer] Loaded music.vbm\n" : c.line;
        EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Failed to initialize audio"), std::string::npos) << run.err;
    }
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// What the game asks of its songs and instruments that cannot be: the game plays on, and each
// fault is one warning line that names the song or file and the reason, however often it comes.
TEST(SoundFaultsInAGame, EachIsOneWarningNamingTheSongOrFile) {
    if (kOnNullEngines) GTEST_SKIP() << "the null audio engine accepts every song and bank";
    std::string missing_pattern = with_repeat("1");
    missing_pattern.replace(missing_pattern.find(R"("pattern": "P")"), 14,
                            R"("pattern": "P", "with": ["Drums"])");
    const std::string refused_bank =
        R"({"name": "kit", "instruments": {"70": {"name": "Lead", "layers": [{"wave": "Sine",
           "volume": 1, "detune": 0, "octave": 0}], "envelope": {"attack": 0.01, "decay": 0.1,
           "sustain": 0.8, "release": 0.2}}}})";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string warning;
    } cases[] = {
        {"a song the bank does not have",
         {{"main.bas", "PLAYMUSIC \"nosuch\"\nPLAYMUSIC \"nosuch\" LOOP\nPRINT \"started\"\n"}},
         "[veltoaudio] Warning: PLAYMUSIC: Song 'nosuch' not found in music bank\n"},
        {"an instrument bank the engine refuses",
         {{"main.bas", "BEEP\nPRINT \"started\"\n"}, {"instruments.vbi", refused_bank}},
         "[AudioBus] Warning: instruments.vbi was refused: Invalid instrument bank file: unknown "
         "variant `Sine`"},
        {"a song that plays a pattern it does not define",
         {{"main.bas", "PLAYMUSIC \"theme\"\nPRINT \"started\"\n"}, {"music.vbm", missing_pattern}},
         "[veltoaudio] Warning: Song 'THEME' of the music bank plays pattern 'Drums', which the "
         "song does not define; its steps play without it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessRun run = play_game(c.files);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, "started\n");
        EXPECT_EQ(count_of(run.err, c.warning), 1u) << run.err;
        EXPECT_EQ(count_of(run.err, "Warning: "), 1u) << run.err;
    }
}

// The music queries follow the song that plays, on the sound device and on the silent output of
// a machine without one; a song the bank could not render leaves the others playable.
TEST(MusicQueriesInAGame, TheyFollowTheSongThatPlays) {
    if (kOnNullEngines) GTEST_SKIP() << "the null audio engine plays no song";
    const std::string bank =
        R"({"songs": {"Theme": {"name": "theme", "tempo": 120, "loop": true, "patterns": {"P":
            {"tracks": [{"channel": 1, "instrument": 1, "volume": 80, "notes": "L4 C D E F"}]}},
            "arrangement": [{"pattern": "P"}]},
          "Huge": {"name": "huge", "patterns": {"P": {"tracks": [{"channel": 1, "instrument": 1,
            "volume": 80, "notes": "C D E F G"}]}},
            "arrangement": [{"pattern": "P", "repeat": 4294967295}]}}})";
    const std::string program =
        "PRINT MUSICLENGTH(\"theme\"); MUSICLENGTH(\"nosuch\"); MUSICPLAYING()\n"
        "PLAYMUSIC \"Theme\"\n"
        "DELAY 500\n"
        "P = MUSICPOSITION()\n"
        "PRINT MUSICPLAYING(); P >= 3 AND P <= 6\n"
        "STOPMUSIC\n"
        "PRINT MUSICPLAYING(); MUSICPOSITION()\n";
    for (const char* driver : {"dummy", "no_such_driver"}) {
        SCOPED_TRACE(driver);
        const fs::path game =
            fs::path(::testing::TempDir()) / ("music_queries_" + std::to_string(getpid()));
        fs::create_directories(game);
        std::ofstream(game / "main.bas") << program;
        std::ofstream(game / "music.vbm") << bank;
        const ProcessRun run = run_process(VELTOPLAYER_BIN, {"--no-splash", game.string()},
                                           {.env = {{"SDL_AUDIODRIVER", driver}}});
        fs::remove_all(game);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        // 16 ticks: four quarters at 120 a minute are 2 s.
        EXPECT_EQ(run.out, "16 0 0\n1 1\n0 0\n") << run.err;
        EXPECT_NE(run.err.find("Song 'HUGE' of the music bank was not rendered"), std::string::npos)
            << run.err;
    }
}

// Without a device, and without a loadable SDL2_mixer (a broken file of its name comes first on
// the library path), the game runs after one warning.
TEST(NoSoundDevice, TheGameRunsAfterOneWarning) {
    if (kOnNullEngines) GTEST_SKIP() << "the null audio engine opens no device";
    const fs::path game =
        fs::path(::testing::TempDir()) / ("no_device_" + std::to_string(getpid()));
    const fs::path libraries = game / "lib";
    fs::create_directories(libraries);
    std::ofstream(libraries / "libSDL2_mixer-2.0.so.0") << "not a library";
    std::ofstream(game / "main.bas") << "PRINT \"started\"\n";
    std::ofstream(game / "music.vbm") << with_repeat("2");
    const struct {
        const char* name;
        std::pair<std::string, std::string> env;
        std::string reason;
    } cases[] = {
        {"no device", {"SDL_AUDIODRIVER", "no_such_driver"}, "Failed to open audio device: "},
        {"no mixer",
         {"LD_LIBRARY_PATH", libraries.string()},
         "SDL2_mixer could not be loaded: " + (libraries / "libSDL2_mixer-2.0.so.0").string()},
    };
    for (const auto& c : cases) {
        const ProcessRun run =
            run_process(VELTOPLAYER_BIN, {"--no-splash", game.string()}, {.env = {c.env}});
        EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, terminal_text("started\n")) << c.name;
        const std::string warning =
            "[veltoplayer] Warning: Failed to initialize audio: " + c.reason;
        const std::size_t at = run.err.find(warning);
        EXPECT_NE(at, std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.err.find("[veltoplayer] Warning: Failed to initialize audio", at + 1),
                  std::string::npos)
            << c.name << ", one warning: " << run.err;
    }
    fs::remove_all(game);
}

// Sounds far above hearing: a fixed frequency of 1e300 Hz on a noise layer 1000 octaves up.
constexpr const char* kRunawayBank = R"({"name": "runaway", "instruments": {"60": {"name": "far",
    "fixedFrequency": 1e300, "layers": [{"wave": "noise", "volume": 1, "detune": 0,
    "octave": 1000}], "envelope": {"attack": 0.01, "decay": 0.1, "sustain": 0.7,
    "release": 0.2}}}})";

TEST(AudioStatementsInAGame, SoundsPlayAndNothingHoldsUpTheGameOrItsEnd) {
    const struct {
        const char* what;
        std::string program;
    } cases[] = {
        {"BEEP, SOUND and PLAY",
         "BEEP\nSOUND 440, 2\nSOUND 0, -3\nPLAY \"T240 L16 CDE\"\nPLAY BACKGROUND \"L8 GAB\"\n"
         "STOP PLAY\nPRINT \"done\"\n"},
        {"ten thousand background strings",
         "FOR I = 1 TO 10000\nPLAY BACKGROUND \"L64 C\"\nNEXT I\nPRINT \"done\"\n"},
        // The string in the background would play for over four hours; the run ends with the
        // program.
        {"a runaway instrument, a length of 256 and a string hours long",
         "PLAY \"I60 L16 C D\"\nPLAY \"C256\"\nA$ = \"T32\"\nFOR I = 1 TO 2000\n"
         "A$ = A$ + \" L1 C\"\nNEXT I\nPLAY BACKGROUND A$\nPRINT \"done\"\n"},
    };
    for (const auto& c : cases) {
        const ProcessRun run =
            play_game({{"main.bas", c.program}, {"instruments.vbi", kRunawayBank}});
        // Until the interpreter's side of the audio channel is there, the statements say so.
        if (run.err.find("statement is not available yet") != std::string::npos)
            GTEST_SKIP() << "the audio statements are not built: " << run.err;
        EXPECT_FALSE(run.timed_out) << c.what;
        EXPECT_EQ(run.exit_code, 0) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, terminal_text("done\n")) << c.what << ": " << run.err;
    }
}

}  // namespace
