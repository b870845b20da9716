// Games that make sound, played with the built player: clips, MML and tones, the runtime errors
// of the sound statements with their tips, and a game whose instruments.vbi names a sample. With
// an audio engine (the null one accepts every command) the clips load; without one the host
// answers every load "Audio not available", and the game hears of it as the statements say.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "../veltoaudio/wav_samples.hpp"
#include "../veltocore/files/temp_folder.hpp"
#include "play_sandbox.hpp"

namespace {

namespace fs = std::filesystem;
using velto::core::testing::write_file;
using velto::testing::kOnNullEngines;
using velto::testing::kRunStartLog;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::Sandbox;
using velto::testing::terminal_text;

// The last line on standard error when a program ends with a runtime error.
constexpr std::string_view kExitedWithOne = "[veltoplayer] Program exited with code 1\n";

std::string wav_bytes() {
    const auto wav = velto::audio::testing::make_wav(velto::audio::testing::tone(440, 0.5, 800));
    return {wav.begin(), wav.end()};
}

// A game folder made in the sandbox from its files.
fs::path make_game(const Sandbox& sandbox, std::string_view name,
                   std::vector<std::pair<std::string, std::string>> files) {
    const fs::path game = sandbox.root() / "games" / name;
    for (const auto& [file, content] : files) write_file(game / file, content);
    return game;
}

// SDL's dummy driver takes the sound and discards it, so the runs need no sound device.
ProcessRun play(const Sandbox& sandbox, const fs::path& game) {
    ProcessOptions options;
    options.env.emplace_back("SDL_AUDIODRIVER", "dummy");
    return sandbox.play(game, options);
}

// Sends one valid use of each statement through the player. The handle "b" ties the clip's
// statements together: it is given at load, played, and freed after STOPWAV.
TEST(AudioGame, AGameLoadsAndPlaysAClipMmlAndTones) {
    Sandbox sandbox;
    const fs::path game = make_game(
        sandbox, "clips",
        {{"beep.wav", wav_bytes()},
         {"main.bas",
          "LOADWAV \"beep.wav\", \"b\"\nPLAYWAV \"b\"\nPLAY \"T240 L16 CDE\"\nPLAY BACKGROUND "
          "\"C\"\nSOUND 440, 1\nBEEP\nSTOPWAV\nFREE WAV \"b\"\nPRINT \"done\"\n"}});
    const ProcessRun run = play(sandbox, game);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, terminal_text("done\n"));
    // An exact comparison, so a single extra warning from any of the sound statements fails the
    // test.
    EXPECT_EQ(run.err, kRunStartLog);
}

// One program that must stop with an error, and the parts of the report to look for.
struct ErrorGame {
    std::string program;
    std::string message;  // as the report shows it
    std::string tip;
};

// Each program fails at a different check: a handle that was never loaded, a mode name outside the
// two known ones, instrument 300 above the limit of 255, and a file extension that is not
// supported.
TEST(AudioGame, TheSoundStatementsErrorsReachStandardErrorWithTheirTips) {
    const std::vector<ErrorGame> games = {
        {"X = 1\nPLAYWAV \"never\"\n", "sound \"never\" not loaded",
         "Load it first with LOADWAV / LOADMP3, or check that the handle name matches what you "
         "passed at load time."},
        {"INSTRUMENTMODE \"old\"\n", "unknown mode 'old'", "Expected \"modern\" or \"retro\"."},
        {"SETINSTRUMENTWAV 300, \"x\"\n", "instrument number must be 0\u2013255 (got 300)",
         "Use the same instrument numbers as your PLAY/MML statements (e.g. @5 \u2192 5)."},
        {"LOADMP3 \"song.aiff\", \"x\"\n", "Unsupported audio format: aiff", ""},
    };
    Sandbox sandbox;
    int index = 0;
    for (const ErrorGame& error : games) {
        SCOPED_TRACE(error.program);
        // The counter gives each program its own folder, error0 to error3, so none sees files of
        // the one before. `song.aiff` is in all of them, so the LOADMP3 case is not about a
        // missing file.
        const fs::path game = make_game(sandbox, "error" + std::to_string(index++),
                                        {{"main.bas", error.program}, {"song.aiff", "x"}});
        const ProcessRun run = play(sandbox, game);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        // The start and the end of the report are pinned, while the message and the tip may stand
        // anywhere between them, so the rest of its wording is free to change.
        EXPECT_TRUE(run.err.starts_with(std::string(kRunStartLog) + "Velto-tan here!")) << run.err;
        EXPECT_NE(run.err.find(error.message), std::string::npos) << run.err;
        // For the case with an empty tip this only asks that the tip's label is there.
        EXPECT_NE(run.err.find("Velto-tan's Tip: " + error.tip), std::string::npos) << run.err;
        EXPECT_TRUE(run.err.ends_with(kExitedWithOne)) << run.err;
    }
}

// The game has no LOADWAV or SETINSTRUMENTWAV of its own, so the load and bind lines come from the
// bank alone; BEEP is its only sound statement and sets them off.
TEST(AudioGame, TheSamplesOfTheInstrumentBankAreLoadedAndBoundAtFirstUse) {
    Sandbox sandbox;
    // One instrument with one sampled layer. Its values return in the expected log: key "70" and
    // the first layer become "70, layer 0", `baseNote` becomes "basenote=60", and `wavPath` serves
    // as both file name and handle.
    const std::string bank =
        R"({"name": "Test kit", "instruments": {"70": {"name": "Piano", "layers": [
            {"wave": "sine", "volume": 1.0, "detune": 0, "octave": 0,
             "sample": {"wavPath": "piano.wav", "baseNote": 60}}],
            "envelope": {"attack": 0.01, "decay": 0.1, "sustain": 0.8, "release": 0.2}}}})";
    const fs::path game = make_game(sandbox, "bank",
                                    {{"instruments.vbi", bank},
                                     {"piano.wav", wav_bytes()},
                                     {"main.bas", "PRINT \"before\"\nBEEP\nPRINT \"after\"\n"}});
    const ProcessRun run = play(sandbox, game);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, terminal_text("before\nafter\n"));
    const std::string load = "[AudioBus] LOADWAV \"piano.wav\" -> handle \"piano.wav\" OK\n";
    const std::string bind =
        "[AudioBus] SETINSTRUMENTWAV 70, layer 0, \"piano.wav\", basenote=60 OK\n";
    // The live engine reports the bank it read; the null one reads nothing.
    const std::string engine_line =
        kOnNullEngines ? "" : "Loaded instrument bank \"Test kit\" with 1 instruments\n";
    // Compared whole, so the order counts too: the sample is loaded, the summary counts one layer
    // and one file, the layer is bound to the loaded handle, and only then does the live engine
    // report the bank.
    EXPECT_EQ(run.err, std::string(kRunStartLog) + load +
                           "[AudioBus] preload: 1 sample-layer(s), 1 unique WAV(s)\n" + bind +
                           engine_line);
}

// A broken bank costs the game its samples, not its run: the exit code stays 0 and the PRINT after
// the sound statement is still reached.
TEST(AudioGame, ABankTheReaderRefusesIsLoggedAndTheGameRunsOn) {
    Sandbox sandbox;
    const fs::path game = make_game(
        sandbox, "silent",
        {{"instruments.vbi", "not even JSON"}, {"main.bas", "STOPWAV\nPRINT \"quiet\"\n"}});
    const ProcessRun run = play(sandbox, game);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, terminal_text("quiet\n"));
    // STOPWAV starts the bus like the other sound statements.
    EXPECT_EQ(run.err,
              std::string(kRunStartLog) +
                  "[AudioBus] preload_bank_sample_wavs: JSON parse failed (no autoload): syntax "
                  "error while parsing value - invalid literal at line 1 column 2\n");
}

}  // namespace
