// `veltoplayer <game folder>` and `veltoplayer <cart>` as a user at a terminal sees them: what
// the program prints and reads, the error reports on standard error, files the game writes, exit
// codes, the exact start-up errors, and that a cart leaves no extracted folder behind. The
// player runs without a window: PRINT goes to standard output and INPUT reads standard input.
//
// Tests of statements this build does not execute yet skip themselves, naming the statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>

#include "play_sandbox.hpp"
#include "player_process.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::run_process;

using velto::testing::kGames;
using velto::testing::kOnNullEngines;
using velto::testing::kRunStartLog;
using velto::testing::Sandbox;
constexpr std::string_view kExitedWithOne = "[veltoplayer] Program exited with code 1\n";

// PRINT and INPUT use the terminal only when there is no graphics engine; on the null engines
// the default screen is a window, which shows the text to nobody. True (after checking that
// nothing reached standard output) in that case.
bool text_went_to_the_window(const ProcessRun& run) {
    if (!kOnNullEngines) return false;
    EXPECT_EQ(run.out, "");
    return true;
}

// The statement named in the interpreter's report for a statement it cannot run yet.
std::optional<std::string> missing_statement(const ProcessRun& run) {
    constexpr std::string_view before = "internal error: the ";
    constexpr std::string_view after = " statement is not available yet";
    const std::size_t start = run.err.find(before);
    if (start == std::string::npos) return std::nullopt;
    const std::size_t name = start + before.size();
    const std::size_t end = run.err.find(after, name);
    if (end == std::string::npos) return std::nullopt;
    return run.err.substr(name, end - name);
}

#define SKIP_IF_STATEMENT_MISSING(run)                                     \
    if (const std::optional<std::string> missing = missing_statement(run)) \
    GTEST_SKIP() << "waits for the " << *missing << " statement"

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void expect_no_sanitizer_report(const ProcessRun& run) {
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("runtime error:"), std::string::npos) << run.err;
}

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// ---- programs that run to their end

TEST(GameRun, ProgramsThatEndQuietlyPrintOnlyTheAudioWarning) {
    Sandbox sandbox;
    for (const char* game : {"empty_program", "end_early"}) {
        SCOPED_TRACE(game);
        const ProcessRun run = sandbox.play(kGames / game);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, kRunStartLog);
        // The loop ends about 100 ms after the program; nothing waits for the 2 s limit.
        EXPECT_LT(run.elapsed, std::chrono::milliseconds(1800));
    }
}

// A game that waits leaves the processor to others, on the terminal and on the null engines
// (whose presents return at once, so the host loop must wait for work, not turn round).
TEST(GameRun, AWaitingGameUsesLittleProcessorTime) {
    Sandbox sandbox;
    const fs::path game = sandbox.root() / "games" / "waits";
    fs::create_directories(game);
    std::ofstream(game / "main.bas") << "DELAY 1500\n";
    for (const char* engines : {"", "null"}) {
        SCOPED_TRACE(std::string("VELTO_ENGINES=") + engines);
        ProcessOptions options;
        options.env.emplace_back("VELTO_ENGINES", engines);
        const ProcessRun run = sandbox.play(game, options);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        ASSERT_GE(run.elapsed, std::chrono::milliseconds(1500));
        // A loop turning round uses a whole core for the 1.5 s; a waiting one a few per cent.
        EXPECT_LT(run.cpu * 3, run.elapsed) << run.cpu.count() << " ms of " << run.elapsed.count();
    }
}

// The exit status is the program's: 1 after a runtime error, so scripts see the failure.
TEST(GameRun, RuntimeErrorIsPrintedWithoutMarkdownAndTheRunExitsOne) {
    Sandbox sandbox;
    const ProcessRun run = sandbox.play(kGames / "constant_error");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    const std::string report =
        "Velto-tan here!\n\nLocation: line 3, column 1\n\n`LIMIT` is a constant — I promised not "
        "to change it! Use a regular variable if you need to update it.\n\n\n\nVelto-tan's Tip: "
        "Constants are set in stone! If you need a value that changes, use a regular variable "
        "instead.\n\nPress F1 for help\n";
    EXPECT_EQ(run.err, std::string(kRunStartLog) + report + std::string(kExitedWithOne));
}

TEST(GameRun, MainVeltoIsChosenOverMainBas) {
    Sandbox sandbox;
    const ProcessRun run = sandbox.play(kGames / "both_entries");
    EXPECT_EQ(run.exit_code, 1);  // main.velto's deliberate error
    EXPECT_NE(run.err.find("`CHOSEN` is a constant"), std::string::npos) << run.err;
}

TEST(GameRun, PrintGoesToStandardOutputWithAndWithoutLineBreak) {
    Sandbox sandbox;
    const ProcessRun run = sandbox.play(kGames / "print_lines");
    SKIP_IF_STATEMENT_MISSING(run);
    EXPECT_EQ(run.exit_code, 0);
    // PRINT joins its items with one space, whatever the separator.
    if (!text_went_to_the_window(run)) EXPECT_EQ(run.out, "Hello\nA B\nno line break");
    EXPECT_EQ(run.err, kRunStartLog);
}

TEST(GameRun, AStatementWhoseItemFailsPrintsNothingOfItsLine) {
    struct Case {
        const char* program;
        const char* out;
    };
    const Case cases[] = {
        {"PRINT \"before\"\nPRINT \"half\"; 1 / 0\nPRINT \"after\"\n", "before\n"},
        {"X = -9223372036854775807 - 1\nPRINT X \\ -1\n", ""},
    };
    Sandbox sandbox;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const fs::path game = sandbox.root() / "games" / ("failing_print" + std::to_string(++n));
        fs::create_directories(game);
        std::ofstream(game / "main.bas") << c.program;
        const ProcessRun run = sandbox.play(game);
        if (!text_went_to_the_window(run)) {
            EXPECT_EQ(run.out, c.out);
        }
        EXPECT_NE(run.err.find("Velto-tan here!"), std::string::npos) << run.err;
        EXPECT_TRUE(ends_with(run.err, kExitedWithOne)) << run.err;
    }
}

// More lines than the graphics queue holds: the program waits for room, nothing is lost.
TEST(GameRun, EveryLineOfALongOutputArrivesInOrder) {
    Sandbox sandbox;
    const ProcessRun run = sandbox.play(kGames / "print_many");
    SKIP_IF_STATEMENT_MISSING(run);
    EXPECT_EQ(run.exit_code, 0);
    if (!text_went_to_the_window(run)) {
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 20001);
        EXPECT_EQ(run.out.rfind("line  1\nline  2\n", 0),
                  0u);  // one space from the text, one from PRINT
        EXPECT_TRUE(ends_with(run.out, "20000\ndone\n"))
            << run.out.substr(run.out.size() > 40 ? run.out.size() - 40 : 0);
    }
    EXPECT_EQ(run.err, kRunStartLog);
}

// The third INPUT finds the end of standard input: the run ends there, as END would end it.
TEST(GameRun, InputReadsStandardInputTrimsTheLineEndAndEndsTheRunAtItsEnd) {
    Sandbox sandbox;
    ProcessOptions options;
    options.stdin_text = "Ada\n  spaced out \t\r\n";
    const ProcessRun run = sandbox.play(kGames / "input_echo", options);
    SKIP_IF_STATEMENT_MISSING(run);
    EXPECT_EQ(run.exit_code, 0);
    if (!text_went_to_the_window(run)) {
        EXPECT_EQ(run.out.rfind("Name", 0), 0u) << "the prompt comes first: " << run.out;
        // PRINT joins its items with one space; INPUT trims each answer part.
        EXPECT_NE(run.out.find("Hi  Ada\n"), std::string::npos) << run.out;
        EXPECT_TRUE(ends_with(run.out, "[ spaced out ]\n")) << run.out;
        EXPECT_EQ(run.err, std::string(kRunStartLog) + "[veltoplayer] End of standard input\n");
    }
}

// A command loop fed from a pipe ends when the pipe does, instead of asking for ever.
TEST(GameRun, CommandLoopOnAPipeEndsWithItsInput) {
    if (kOnNullEngines) GTEST_SKIP() << "the line input is the window's";
    Sandbox sandbox;
    ProcessOptions options;
    options.stdin_text = "look\ngo north\n";
    const ProcessRun run = sandbox.play(kGames / "command_loop", options);
    SKIP_IF_STATEMENT_MISSING(run);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "> ok: look\n> ok: go north\n> ");
    EXPECT_EQ(run.err, std::string(kRunStartLog) + "[veltoplayer] End of standard input\n");
}

// SAVETEXT, and the lines printed to a file the program never closed, end up in the game
// folder once the run is over.
TEST(GameRun, FilesTheGameWritesArriveInTheGameFolder) {
    struct Case {
        const char* game;
        const char* file;
        const char* text;
    };
    for (const Case& c : {Case{"save_text", "notes/out.txt", "saved text"},
                          Case{"unclosed_file", "log.txt", "first\nsecond"}}) {
        SCOPED_TRACE(c.game);
        Sandbox sandbox;
        const fs::path game = sandbox.copy_game(c.game);
        const ProcessRun run = sandbox.play(game);
        SKIP_IF_STATEMENT_MISSING(run);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, kRunStartLog);
        EXPECT_EQ(velto::testing::read_whole(game / c.file).rfind(c.text, 0), 0u);
    }
}

TEST(GameRun, SaveTextCannotLeaveTheGameFolder) {
    Sandbox sandbox;
    const fs::path game = sandbox.copy_game("save_escape");
    const ProcessRun run = sandbox.play(game);
    SKIP_IF_STATEMENT_MISSING(run);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_FALSE(fs::exists(game.parent_path() / "escaped.txt"));
    EXPECT_TRUE(ends_with(run.err, kExitedWithOne)) << run.err;
}

// The main program ends while a BASIC thread or timer still runs: the run stops them and the
// process ends well within the 2 s limit, without a crash or a sanitizer report.
TEST(GameRun, EndingWhileAThreadOrTimerRunsStopsThemInTime) {
    Sandbox sandbox;
    for (const char* game : {"thread_spin", "timer_tick"}) {
        SCOPED_TRACE(game);
        ProcessOptions options;
        options.limit = std::chrono::seconds(15);
        const ProcessRun run = sandbox.play(kGames / game, options);
        SKIP_IF_STATEMENT_MISSING(run);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 0);
        if (!text_went_to_the_window(run)) EXPECT_EQ(run.out, "main done\n");
        EXPECT_LT(run.elapsed, std::chrono::milliseconds(2500));
        expect_no_sanitizer_report(run);
    }
}

// ---- graphics without a display

// Drawing goes to a host that drops it, and the text still reaches the terminal.
TEST(GameRun, DrawingWithoutADisplayIsDroppedQuietly) {
    Sandbox sandbox;
    const ProcessRun run = sandbox.play(kGames / "draw_then_print");
    EXPECT_EQ(run.exit_code, 0);
    if (!text_went_to_the_window(run)) EXPECT_EQ(run.out, "still here\n");
    EXPECT_EQ(run.err, kRunStartLog);
}

TEST(GameRun, AFaultyPaletteFileIsOneWarningAndTheGameRuns) {
    Sandbox sandbox;
    const ProcessRun run = sandbox.play(kGames / "palette_broken");
    EXPECT_EQ(run.exit_code, 0);
    if (!text_went_to_the_window(run)) EXPECT_EQ(run.out, "hi\n");
    EXPECT_EQ(run.err, std::string(kRunStartLog) +
                           "[GraphicsBus] Warning: Failed to load default.vbp: Palette file must "
                           "have a 'colors' array\n");
}

TEST(GameRun, DrawingArgumentErrorsAreExplainedWithTheirHints) {
    struct Case {
        const char* game;
        std::string out;
        std::vector<std::string> explained;
    };
    const std::vector<Case> cases{
        {"pset_not_a_point",
         "before\n",
         {"expected a coordinate (x, y), got FLOAT",
          "Use the coordinate syntax: (x, y) \u2014 e.g. PSET (10, 20), 15", "line 2"}},
        {"circle_radius",
         "",
         {"radius must be non-negative (got -1)",
          "The -1 transparent sentinel belongs in the color or fill slot, not radius."}},
    };
    Sandbox sandbox;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        const ProcessRun run = sandbox.play(kGames / c.game);
        EXPECT_EQ(run.exit_code, 1);
        if (!text_went_to_the_window(run)) {
            EXPECT_EQ(run.out, c.out);
        }
        EXPECT_EQ(run.err.rfind(kRunStartLog, 0), 0u) << run.err;
        for (const std::string& part : c.explained)
            EXPECT_NE(run.err.find(part), std::string::npos) << part << " in " << run.err;
        EXPECT_TRUE(ends_with(run.err, kExitedWithOne)) << run.err;
        expect_no_sanitizer_report(run);
    }
}

// Without a display SCREEN cannot have its window and says so; on the null engines it opens.
TEST(GameRun, ScreenReportsThatThereIsNoDisplay) {
    Sandbox sandbox;
    const ProcessRun run = sandbox.play(kGames / "screen_mode");
    EXPECT_EQ(run.exit_code, kOnNullEngines ? 0 : 1);
    if (kOnNullEngines) {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, kRunStartLog);
        return;
    }
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Something went wrong while drawing (`SCREEN`)! Graphics engine not "
                           "initialized"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(ends_with(run.err, kExitedWithOne)) << run.err;
}

// The null engines present frames to nobody: FPS stays 0 there, as on the terminal, so a game
// that waits for a key only when somebody sees its screen does not wait.
TEST(GameRun, FramesOnTheNullEnginesCountForNoFps) {
    if (!kOnNullEngines) GTEST_SKIP() << "SCREEN needs a display without the null engines";
    Sandbox sandbox;
    const ProcessRun run = sandbox.play(kGames / "frames_unseen");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, kRunStartLog);
}

// The drawing sample of examples/ with its palette file: it runs to its end without a word.
TEST(GameRun, TheDrawingSampleRunsToItsEnd) {
    Sandbox sandbox;
    const ProcessRun run = sandbox.play(fs::path(VELTO_TEST_DATA_DIR) / ".." / ".." / ".." /
                                        "examples" / "palette_garden");
    EXPECT_EQ(run.exit_code, 0);
    if (!text_went_to_the_window(run)) EXPECT_EQ(run.out, "Palette Garden\nThe garden is drawn.\n");
    EXPECT_EQ(run.err, kRunStartLog);
}

// ---- start-up errors

struct StartupErrorCase {
    const char* label;
    // The path handed to the player, made in the sandbox when needed.
    fs::path (*make)(const Sandbox&);
    // The whole of standard error, given the path.
    std::string (*expected)(const fs::path&);
};

void PrintTo(const StartupErrorCase& c, std::ostream* os) {
    *os << c.label;
}

class GameStartError : public ::testing::TestWithParam<StartupErrorCase> {};

TEST_P(GameStartError, PrintsOneLineAndExitsOne) {
    Sandbox sandbox;
    const fs::path path = GetParam().make(sandbox);
    const ProcessRun run = sandbox.play(path);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().expected(path));
    EXPECT_TRUE(sandbox.temp_is_empty());
}

INSTANTIATE_TEST_SUITE_P(
    StartPaths, GameStartError,
    ::testing::Values(
        StartupErrorCase{"plain_file",
                         [](const Sandbox& s) {
                             std::ofstream(s.root() / "notes.txt") << "text";
                             return s.root() / "notes.txt";
                         },
                         [](const fs::path& p) {
                             return "Error: " + quoted(p) +
                                    " is not a directory or veltocart file\n";
                         }},
        StartupErrorCase{"quote_in_name",
                         [](const Sandbox& s) { return s.root() / "say \"hi\"\\now"; },
                         [](const fs::path& p) {
                             return "Error: \"" + p.parent_path().string() +
                                    "/say \\\"hi\\\"\\\\now\" is not a directory or veltocart "
                                    "file\n";
                         }},
        StartupErrorCase{"no_entry_file",
                         [](const Sandbox& s) {
                             fs::create_directories(s.root() / "empty game");
                             return s.root() / "empty game";
                         },
                         [](const fs::path& p) {
                             return "Error: main.velto or main.bas not found in " + quoted(p) +
                                    "\n";
                         }},
        StartupErrorCase{"missing_import", [](const Sandbox&) { return kGames / "import_missing"; },
                         [](const fs::path&) {
                             return std::string(
                                 "I can't find that file — is the path right? (Import file not "
                                 "found: helpers/missing (tried helpers/missing.bas))\n");
                         }},
        StartupErrorCase{"missing_cart",
                         [](const Sandbox& s) { return s.root() / "gone.veltocart"; },
                         [](const fs::path& p) {
                             return "Error: Failed to read veltocart " + quoted(p) +
                                    ": No such file or directory\n";
                         }},
        StartupErrorCase{"folder_named_like_a_cart",
                         [](const Sandbox& s) {
                             fs::create_directories(s.root() / "game.veltocart");
                             return s.root() / "game.veltocart";
                         },
                         [](const fs::path& p) {
                             return "Error: Failed to read veltocart " + quoted(p) +
                                    ": Is a directory\n";
                         }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(GameStartError, SyntaxErrorPrintsTheFriendlyExplanationWithItsPlace) {
    Sandbox sandbox;
    const ProcessRun run = sandbox.play(kGames / "syntax_error");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("## Velto-tan here!\n\n**Location:** `main.bas` line 2, column 5\n", 0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find("2 | Y = = 2"), std::string::npos) << run.err;
    // Nothing of the run itself started: no audio warning.
    EXPECT_EQ(run.err.find("audio"), std::string::npos) << run.err;
}

TEST(GameStartError, AnUnclosedBlockInAnImportIsNamedWhereItOpened) {
    Sandbox sandbox;
    const ProcessRun run =
        sandbox.play(fs::path(VELTO_TEST_DATA_DIR) / "validate" / "unclosed_in_import");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.rfind("## Velto-tan here!\n\n**Location:** `lib/count.bas` line 2, column "
                            "1\n\nThis `FOR` block, opened on line 2, is never closed",
                            0),
              0u)
        << run.err;
}

TEST(GameStartError, DamagedCartIsReportedWithThePathAndTheReadersReason) {
    Sandbox sandbox;
    const fs::path cart = sandbox.root() / "damaged.veltocart";
    std::ofstream(cart, std::ios::binary) << "this is not a cart at all, just some bytes";
    const ProcessRun run = sandbox.play(cart);
    EXPECT_EQ(run.exit_code, 1);
    const std::string prefix = "Error: Failed to open veltocart " + quoted(cart) + ": ";
    EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    EXPECT_GT(run.err.size(), prefix.size() + 1) << "the reader's reason follows";
    EXPECT_TRUE(sandbox.temp_is_empty());
}

// ---- carts

TEST(CartRun, RunsLikeItsFolderInAnyLetterCaseAndLeavesNothingBehind) {
    Sandbox sandbox;
    const ProcessRun folder_run = sandbox.play(kGames / "constant_error");
    for (const char* name : {"game.veltocart", "GAME.VeltoCart"}) {
        SCOPED_TRACE(name);
        const fs::path cart = sandbox.pack("constant_error", name, {"--name", "Constant Trouble"});
        const ProcessRun run = sandbox.play(cart);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, folder_run.err);
        EXPECT_TRUE(sandbox.temp_is_empty());
    }
}

TEST(CartRun, StartErrorsAfterExtractionStillRemoveTheExtractedFolder) {
    Sandbox sandbox;
    const fs::path broken = sandbox.pack("syntax_error", "broken.veltocart");
    const ProcessRun syntax = sandbox.play(broken);
    EXPECT_EQ(syntax.exit_code, 1);
    EXPECT_NE(syntax.err.find("2 | Y = = 2"), std::string::npos) << syntax.err;
    EXPECT_TRUE(sandbox.temp_is_empty());

    const fs::path no_entry = sandbox.pack("no_entry_cart", "readme.veltocart");
    const ProcessRun missing = sandbox.play(no_entry);
    EXPECT_EQ(missing.exit_code, 1);
    const std::string prefix =
        "Error: main.velto or main.bas not found in \"" + sandbox.temp().string() + "/.tmp";
    EXPECT_EQ(missing.err.rfind(prefix, 0), 0u) << missing.err;
    EXPECT_TRUE(ends_with(missing.err, "\"\n")) << missing.err;
    EXPECT_TRUE(sandbox.temp_is_empty());
}

// Every entry below the folder.
std::set<std::string> tree_below(const fs::path& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string());
    return names;
}

TEST(CartRun, WhatACartGameWritesIsKeptInItsSaveFolderAndReadBackFirst) {
    Sandbox sandbox;
    // The cart ships a score of 0; each run reads the last score and writes the next.
    const fs::path cart =
        sandbox.pack("save_score", "score.veltocart", {"--id", "com.example/score game"});
    for (int run = 1; run <= 3; ++run) {
        const ProcessRun played = sandbox.play(cart);
        EXPECT_EQ(played.exit_code, 0) << played.err;
        EXPECT_EQ(played.out, velto::testing::terminal_text("run " + std::to_string(run) + "\n"));
        EXPECT_TRUE(sandbox.temp_is_empty());
    }
    // The id in a safe form, with a digest of the id since it had to change.
    const std::set<std::string> saved = tree_below(sandbox.data() / "veltoplayer/saves");
    ASSERT_EQ(saved.size(), 2u) << ::testing::PrintToString(saved);
    const std::string folder = *saved.begin();
    EXPECT_TRUE(folder.starts_with("com.example_score_game-")) << folder;
    EXPECT_EQ(saved, (std::set<std::string>{folder, folder + "/score.txt"}));
    EXPECT_EQ(
        tree_below(sandbox.data()),
        (std::set<std::string>{"veltoplayer", "veltoplayer/saves", "veltoplayer/saves/" + folder,
                               "veltoplayer/saves/" + folder + "/score.txt"}));

    // Without an id the folder is named by what the cart holds: a cart packed again from the
    // same files keeps its saves.
    for (const char* name : {"first.veltocart", "again.veltocart"}) {
        const ProcessRun played = sandbox.play(sandbox.pack("save_score", name));
        EXPECT_EQ(played.exit_code, 0) << played.err;
    }
    bool digest_found = false;
    for (const auto& entry : fs::directory_iterator(sandbox.data() / "veltoplayer/saves")) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("digest-")) continue;
        digest_found = true;
        EXPECT_EQ(name.size(), 7u + 64u) << name;
        EXPECT_EQ(
            velto::testing::read_whole(entry.path() / "score.txt").find('2') != std::string::npos,
            true);
    }
    EXPECT_TRUE(digest_found);

    // A relative XDG_DATA_HOME is not a place: the home folder's is taken.
    ProcessOptions relative;
    relative.env = {{"XDG_DATA_HOME", "relative/data"},
                    {"HOME", (sandbox.root() / "home").string()}};
    EXPECT_EQ(sandbox.play(cart, relative).exit_code, 0);
    EXPECT_TRUE(fs::exists(sandbox.root() / ("home/.local/share/veltoplayer/saves/" + folder) /
                           "score.txt"));
}

TEST(CartRun, AMalformedCartKeyIsRefusedNotReplacedByTheBuiltInOne) {
    Sandbox sandbox;
    const fs::path cart = sandbox.pack("save_score", "score.veltocart");
    for (const char* key : {"xyz", ""}) {
        ProcessOptions options;
        options.env = {{"VELTOCART_KEY", key}};
        const ProcessRun played = sandbox.play(cart, options);
        EXPECT_EQ(played.exit_code, 1) << key;
        EXPECT_EQ(played.err, "Error: Failed to open veltocart " + quoted(cart) +
                                  ": VELTOCART_KEY is not 64 hexadecimal digits; set it to the key "
                                  "or unset it to use the built-in key\n")
            << key;
        const ProcessRun packed = run_process(
            VELTOCART_PACK_BIN,
            {(kGames / "save_score").string(), (sandbox.root() / "x.veltocart").string()}, options);
        EXPECT_EQ(packed.exit_code, 1) << key;
        EXPECT_EQ(packed.err,
                  "Error: VELTOCART_KEY is not 64 hexadecimal digits; set it to the key or unset "
                  "it to use the built-in key\n");
        EXPECT_FALSE(fs::exists(sandbox.root() / "x.veltocart"));
    }
    // A key of its own packs and plays; without it the cart does not open.
    ProcessOptions own;
    own.env = {{"VELTOCART_KEY", std::string(64, 'c')}};
    const fs::path sealed = sandbox.root() / "own.veltocart";
    ASSERT_EQ(
        run_process(VELTOCART_PACK_BIN, {(kGames / "save_score").string(), sealed.string()}, own)
            .exit_code,
        0);
    EXPECT_EQ(sandbox.play(sealed, own).exit_code, 0);
    EXPECT_EQ(sandbox.play(sealed).exit_code, 1);
}

TEST(CartRun, SaveTextWritesIntoTheExtractedFolderOnly) {
    Sandbox sandbox;
    const fs::path cart = sandbox.pack("save_escape", "escape.veltocart");
    const ProcessRun run = sandbox.play(cart);
    SKIP_IF_STATEMENT_MISSING(run);
    EXPECT_EQ(run.exit_code, 1);  // the refused write is the run's error
    EXPECT_NE(run.err.find("Path traversal not allowed: ../escaped.txt"), std::string::npos)
        << run.err;
    EXPECT_TRUE(sandbox.temp_is_empty()) << "nothing written beside the extracted folder";
    EXPECT_FALSE(fs::exists(sandbox.temp() / "escaped.txt"));
    // Nor beside the save folder.
    const std::set<std::string> saved = tree_below(sandbox.data() / "veltoplayer/saves");
    EXPECT_EQ(saved.size(), 1u) << ::testing::PrintToString(saved);
}

}  // namespace
