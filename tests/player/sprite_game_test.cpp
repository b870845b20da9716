// Games with sprites and a SHADER block, played with the built player: the sprite world answers
// the game's questions, and the sprite statements' errors reach standard error with their tips.
// On the null engines every shader request is accepted; without an engine the host refuses
// the SHADER block's registration, and the game hears of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "../veltocore/files/temp_folder.hpp"
#include "play_sandbox.hpp"

namespace {

namespace fs = std::filesystem;
using velto::core::testing::write_file;
using velto::testing::kOnNullEngines;
using velto::testing::kRunStartLog;
using velto::testing::ProcessRun;
using velto::testing::Sandbox;
using velto::testing::terminal_text;

// Matched with ends_with, so the newline belongs to it: the exit line must be the last thing on
// standard error, with nothing after it.
constexpr std::string_view kExitedWithOne = "[veltoplayer] Program exited with code 1\n";

// The name picks the folder, so two games in one sandbox need different names; a repeated name
// would write over the earlier main.bas.
fs::path make_game(const Sandbox& sandbox, std::string_view name, const std::string& program) {
    const fs::path game = sandbox.root() / "games" / name;
    write_file(game / "main.bas", program);
    return game;
}

// The closing PRINT packs three answers into one number, each in its own decimal places, so a
// single line of output checks the sprite's x, its y and the reserved id together.
constexpr std::string_view kSprites =
    "BEHAVIOR \"drift\"\nBVELOCITY 1, 0\nEND BEHAVIOR\n"
    "SET SPRITE 1, 10, 10, \"hero\" SOLID TAG \"player\"\n"
    "SET SPRITE 1 BEHAVIOR \"drift\" ALPHA(0.5)\n"
    "MOVE SPRITE 1, 20, 30\nSHOW SPRITE 1\n"
    "BOUNDARY ADD \"w\", (0, 0)-(100, 100) SOLID\n"
    "EMITPARTICLE 5, 5, \"spark\", \"\", \"\", 10\n"
    "RESERVE SPRITE r\n"
    "PRINT SPRITEX(1) + 100 * SPRITEY(1) + 10000 * r\n";

TEST(SpriteGame, SpritesLiveInTheInterpretersWorld) {
    Sandbox sandbox;
    const ProcessRun run = sandbox.play(make_game(sandbox, "sprites", std::string(kSprites)));
    EXPECT_EQ(run.exit_code, 0);
    // 20 + 100 * 30 + 10000 * 0: the position is the one MOVE SPRITE set, not the 10, 10 of
    // creation (which would give 1010), and RESERVE SPRITE gave id 0.
    EXPECT_EQ(run.out, terminal_text("3020\n"));
    // Equality, not a search: a warning from any of the statements would fail the test.
    EXPECT_EQ(run.err, kRunStartLog);
}

TEST(SpriteGame, AShaderBlockIsRegisteredWithTheEngine) {
    Sandbox sandbox;
    // PRINT comes last, so "done" shows that the block and both SET SPRITE statements got through,
    // including the one that gives `power` a value other than its default.
    const ProcessRun run = sandbox.play(
        make_game(sandbox, "shader",
                  "SHADER \"glow\"\nUSE NUMBER power DEFAULT 2\nUSE COLOR tint\nWHEN DRAWING\n"
                  "SET COLOR = IMAGE * power * tint\nEND WHEN\nEND SHADER\n"
                  "SET SPRITE 1, 10, 10, \"hero\"\nSET SPRITE 1 SHADER \"glow\", @power = 3\n"
                  "PRINT \"done\"\n"));
    if (kOnNullEngines) {
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, kRunStartLog);
        EXPECT_EQ(run.out, terminal_text("done\n"));
    } else {
        // The refusal ends the run before the PRINT is reached.
        EXPECT_EQ(run.out, "");
        // The report opens standard error here, with no kRunStartLog before it, unlike the
        // statement errors in the last test.
        EXPECT_TRUE(run.err.starts_with("Velto-tan here!")) << run.err;
        EXPECT_NE(run.err.find("The GPU couldn't compile shader `glow`!"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("Details: Graphics engine not initialized"), std::string::npos)
            << run.err;
        EXPECT_TRUE(run.err.ends_with(kExitedWithOne)) << run.err;
    }
}

// A mistake in the game's own SHADER block is its error at its line, in its words, on every
// engine: the block is checked before anything is sent.
TEST(SpriteGame, AMistakeInAShaderBlockIsToldAtItsLine) {
    Sandbox sandbox;
    const ProcessRun run = sandbox.play(
        make_game(sandbox, "bad_shader",
                  "PRINT \"start\"\nSHADER \"glow\"\n  USE NUMBER power\n  WHEN DRAWING\n"
                  "    SET COLOR = IMAGE * power * tint\n  END WHEN\nEND SHADER\n"
                  "PRINT \"after\"\n"));
    // The message spells the name in capitals although the program writes `tint`.
    EXPECT_NE(run.err.find("Shader 'glow': TINT is not defined"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("line 5, column 5"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("USE NUMBER TINT"), std::string::npos) << run.err;
    // The author's mistake must not be reported as an internal fault, nor mention the shader
    // language beneath the BASIC block.
    EXPECT_EQ(run.err.find("bug"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("wgsl"), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with(kExitedWithOne)) << run.err;
    // Only the later PRINT is ruled out; whether "start" appears is left open.
    EXPECT_EQ(run.out.find("after"), std::string::npos) << run.out;
}

// One failing program; message and tip are each searched for as a part of standard error, so they
// need not be the whole report.
struct ErrorGame {
    std::string program;
    std::string message;
    std::string tip;
};

TEST(SpriteGame, TheSpriteStatementsErrorsReachStandardErrorWithTheirTips) {
    // Each program fails at run time for a different reason, such as a sprite never created, or
    // LEN giving an INTEGER where a range is expected.
    const std::vector<ErrorGame> games = {
        {"SET SPRITE 3 ALPHA(0.5)\n",
         "Sprite 3 doesn't exist yet \u2014 you can't modify it with just modifiers",
         "Use `SET SPRITE id, x, y, \"image\"` first to create the sprite, then modify it"},
        {"SET SPRITE 9 TAG \"enemy\"\n", "sprite 9 is not enabled",
         "Use ENABLE SPRITE n (or SET SPRITE n, x, y, ...) before referencing the sprite."},
        {"SPRITE 4 RESET\n",
         "Sprite 4 doesn't exist yet \u2014 you can't reset a sprite that hasn't been created",
         "Use `SET SPRITE` to create the sprite first"},
        {"BOUNDARY ADD \"w\", LEN(\"abc\")\n",
         "expected a coordinate range like (x1, y1)-(x2, y2), got INTEGER",
         "Use the Range syntax: BOUNDARY ADD \"tag\", (x1, y1)-(x2, y2) ..."},
        {"BEHAVIOR \"b\" INCLUDES(\"a\")\nBSTOP\nEND BEHAVIOR\n",
         "BEHAVIOR \"b\" includes unknown behavior \"a\"",
         "Make sure the included behavior is defined before this one"},
        {"EMITPARTICLE \"x\", \"spark\", \"\", \"\", 30\n",
         "expected a coordinate (x, y), got STRING", "Use the coordinate syntax: (x, y)"},
    };
    // Shared by all the games, which is why the index goes into each folder name: error0, error1
    // and so on.
    Sandbox sandbox;
    int index = 0;
    for (const ErrorGame& error : games) {
        // The checks below don't stop the loop, so the trace tells which program a failure belongs
        // to.
        SCOPED_TRACE(error.program);
        const ProcessRun run =
            sandbox.play(make_game(sandbox, "error" + std::to_string(index++), error.program));
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        // The start log comes first because these errors arise once the program is running.
        EXPECT_TRUE(run.err.starts_with(std::string(kRunStartLog) + "Velto-tan here!")) << run.err;
        EXPECT_NE(run.err.find(error.message), std::string::npos) << run.err;
        // Joined to its label, so the text must follow directly as the tip and not merely occur
        // somewhere in the report.
        EXPECT_NE(run.err.find("Velto-tan's Tip: " + error.tip), std::string::npos) << run.err;
        EXPECT_TRUE(run.err.ends_with(kExitedWithOne)) << run.err;
    }
}

}  // namespace
