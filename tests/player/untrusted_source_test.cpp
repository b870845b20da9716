// Games as a careless or hostile author ships them, run and checked by the built player:
// imports that reach outside the game folder (nothing outside is read or shown), source files
// that cannot be read (the true reason is given), byte order marks and lone CR line ends (the
// right lines are reported), files that LOADTEXT must not read, the integer quotient that does
// not fit, and a run that ends with thousands of sleeping threads.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "play_sandbox.hpp"
#include "player_process.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::ProcessRun;
using velto::testing::run_process;
using velto::testing::Sandbox;

using velto::testing::kRunStartLog;
using velto::testing::terminal_text;
constexpr std::string_view kSecret = "SECRET LINE";

using Files = std::map<std::string, std::string>;

// A game folder in the sandbox, written from a table of relative paths and contents.
fs::path write_game(const Sandbox& sandbox, const std::string& name, const Files& files) {
    const fs::path game = sandbox.root() / "games" / name;
    fs::create_directories(game);
    for (const auto& [path, content] : files) {
        fs::create_directories((game / path).parent_path());
        std::ofstream(game / path, std::ios::binary) << content;
    }
    return game;
}

ProcessRun validate(const fs::path& game) {
    return run_process(VELTOPLAYER_BIN, {"--validate", game.string()});
}

// The --validate failure document for a preprocessor message at a place of main.bas (the
// IMPORT line, or the first byte that is not UTF-8).
std::string preprocess_failure(std::string_view message, int line = 1, int column = 1) {
    return "{\n  \"errors\": [\n    {\n      \"column\": " + std::to_string(column) +
           ",\n      \"file\": \"main.bas\",\n      \"line\": " + std::to_string(line) +
           ",\n      \"message\": \"" + std::string(message) +
           "\",\n      \"phase\": \"preprocess\"\n    }\n  ],\n  \"valid\": false\n}\n";
}

void expect_nothing_of_the_secret(const ProcessRun& run) {
    EXPECT_EQ(run.out.find(kSecret), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find(kSecret), std::string::npos) << run.err;
}

// ---- imports stay inside the game folder

TEST(UntrustedImport, OutsideTheGameFolderIsRefusedWithoutReadingIt) {
    Sandbox sandbox;
    // Beside the game folder: a file the game must not reach, which would not even parse.
    const fs::path secret = sandbox.root() / "games" / "secret.bas";
    fs::create_directories(secret.parent_path());
    std::ofstream(secret) << "PRINT \"" << kSecret << "\"\nthis is no BASIC\n";
    struct Case {
        const char* name;
        std::string import;
    };
    for (const Case& c :
         {Case{"parent", "../secret"}, Case{"absolute", secret.string()}, Case{"link", "link"}}) {
        SCOPED_TRACE(c.name);
        const fs::path game =
            write_game(sandbox, c.name, {{"main.bas", "IMPORT \"" + c.import + "\"\nPRINT 1\n"}});
        if (std::string_view(c.name) == "link") fs::create_symlink(secret, game / "link.bas");
        const std::string message = "I can only import files from inside the game folder, and `" +
                                    c.import + "` is outside it.";
        const ProcessRun run = sandbox.play(game);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, message + "\n");
        expect_nothing_of_the_secret(run);
        const ProcessRun checked = validate(game);
        EXPECT_EQ(checked.exit_code, 1);
        EXPECT_EQ(checked.out, preprocess_failure(message));
        expect_nothing_of_the_secret(checked);
    }
}

TEST(UntrustedImport, ACartCannotImportBesideItsExtractionFolder) {
    Sandbox sandbox;
    // The cart is extracted into <sandbox>/tmp/.tmpXXXXXX, so ../../secret is <sandbox>/secret.
    std::ofstream(sandbox.root() / "secret.bas") << "PRINT \"" << kSecret << "\"\n";
    const fs::path folder =
        write_game(sandbox, "cart", {{"main.bas", "IMPORT \"../../secret\"\nPRINT 1\n"}});
    const ProcessRun run = sandbox.play(sandbox.pack_folder(folder, "reaching.veltocart"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "I can only import files from inside the game folder, and `../../secret` is "
              "outside it.\n");
    expect_nothing_of_the_secret(run);
    EXPECT_TRUE(sandbox.temp_is_empty());
}

// ---- the true reason a source file cannot be read

TEST(UnreadableSource, TheReasonIsGivenNotAWrongPath) {
    Sandbox sandbox;
    struct Case {
        const char* name;
        Files files;
        std::string message;
        int line = 1;  // where --validate places it in main.bas
        int column = 1;
    };
    const Case cases[] = {
        {"not_utf8",
         {{"main.bas", "PRINT 1\r\nPRINT \"\xFF\"\n"}},
         "I can't read the file `main.bas`: not valid UTF-8 at line 2.",
         2,
         8},
        {"import_folder",
         {{"main.bas", "IMPORT \"lib\"\n"}, {"lib.bas/keep", ""}},
         "I can't read the file `lib.bas`: it is a folder, not a file."},
        {"import_fifo",
         {{"main.bas", "IMPORT \"pipe\"\n"}},
         "I can't read the file `pipe.bas`: not a regular file."},
        {"no_permission",
         {{"main.bas", "IMPORT \"locked\"\n"}, {"locked.bas", "PRINT 1\n"}},
         "I can't read the file `locked.bas`: permission denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path game = write_game(sandbox, c.name, c.files);
        if (std::string_view(c.name) == "import_fifo") {
            ASSERT_EQ(::mkfifo((game / "pipe.bas").c_str(), 0600), 0);
        }
        if (std::string_view(c.name) == "no_permission") {
            if (::geteuid() == 0) continue;  // permissions do not hold for root
            fs::permissions(game / "locked.bas", fs::perms::none);
        }
        const ProcessRun run = sandbox.play(game);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, c.message + "\n");
        const ProcessRun checked = validate(game);
        EXPECT_EQ(checked.out, preprocess_failure(c.message, c.line, c.column));
    }
}

// ---- byte order marks and lone CR line ends

TEST(SourceLineEnds, ByteOrderMarksAndLoneCarriageReturnsKeepLinesRight) {
    Sandbox sandbox;
    const std::string bom = "\xEF\xBB\xBF";
    const fs::path runs = write_game(sandbox, "runs",
                                     {{"main.bas", bom + "IMPORT \"lib\"\rPRINT \"hi\"\rPRINT X\r"},
                                      {"lib.bas", bom + "X = 7\r"}});
    const ProcessRun run = sandbox.play(runs);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, terminal_text("hi\n7\n"));
    EXPECT_EQ(run.err, kRunStartLog);

    // The error is on the second line of main.bas, in its fifth column.
    for (const char* ends : {"\r", "\r\n", "\n"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(ends)));
        const fs::path game = write_game(
            sandbox, "broken",
            {{"main.bas", bom + "IMPORT \"lib\"" + ends + "Y = = 2" + ends + "Z = 3" + ends},
             {"lib.bas", bom + "X = 1" + ends + "W = 2" + ends}});
        const ProcessRun broken = sandbox.play(game);
        EXPECT_EQ(broken.exit_code, 1);
        EXPECT_EQ(broken.err.rfind(
                      "## Velto-tan here!\n\n**Location:** `main.bas` line 2, column 5\n", 0),
                  0u)
            << broken.err;
        const ProcessRun checked = validate(game);
        EXPECT_NE(checked.out.find("\"file\": \"main.bas\",\n      \"line\": 2,"),
                  std::string::npos)
            << checked.out;
        EXPECT_NE(checked.out.find("\"column\": 5,"), std::string::npos) << checked.out;
    }
}

// ---- deep nesting

TEST(SourceNesting, AThousandLevelsRunAndValidateAndTooManyAreAParseError) {
    Sandbox sandbox;
    const auto nested = [](int levels, std::string_view inner, std::string_view close) {
        std::string text(static_cast<std::size_t>(levels), '(');
        text += inner;
        for (int i = 0; i < levels; ++i) text += close;
        return text;
    };
    const fs::path game =
        write_game(sandbox, "deep",
                   {{"main.bas",
                     "X = " + nested(1000, "7", ")") + "\nPRINT X\nSHADER \"s\"\nWHEN DRAWING\n" +
                         "SET COLOR = " + nested(1000, "uv", ").x") + "\nEND WHEN\nEND SHADER\n"}});
    const ProcessRun run = sandbox.play(game);
    // The shader's deep expression is a mistake (".x" of a number): the run's error at its
    // SHADER statement, on the terminal and on the null engines alike, after the PRINT.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, terminal_text("7\n"));
    // Validation checks the SHADER block as the run would: its deep expression takes ".x" of
    // a number, a finding at the line that holds it, not a crash.
    const ProcessRun checked = validate(game);
    EXPECT_EQ(checked.exit_code, 1);
    EXPECT_NE(checked.out.find("\"line\": 5,\n      \"message\": \"Shader 's': '.x' needs a "
                               "vector or a colour"),
              std::string::npos)
        << checked.out.substr(0, 400);
    EXPECT_NE(checked.out.find("\"phase\": \"build\""), std::string::npos);
    const fs::path no_shader =
        write_game(sandbox, "deep_plain", {{"main.bas", "X = " + nested(1000, "7", ")") + "\n"}});
    EXPECT_EQ(validate(no_shader).exit_code, 0);

    const fs::path deeper =
        write_game(sandbox, "deeper", {{"main.bas", "X = " + nested(5000, "7", ")") + "\n"}});
    const ProcessRun refused = sandbox.play(deeper);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("nesting too deep"), std::string::npos) << refused.err;
}

// ---- LOADTEXT reads regular files of a text's size only

TEST(LoadTextLimits, AFifoOrAHugeFileIsRefusedWithoutReadingIt) {
    Sandbox sandbox;
    struct Case {
        const char* file;
        const char* reason;
    };
    for (const Case& c :
         {Case{"pipe.txt", "Not a regular file"}, Case{"big.txt", "File too large"}}) {
        SCOPED_TRACE(c.file);
        const fs::path game = write_game(
            sandbox, c.file,
            {{"main.bas", std::string("T$ = LOADTEXT(\"") + c.file + "\")\nPRINT \"after\"\n"}});
        if (std::string_view(c.file) == "pipe.txt") {
            // Waiting for a writer would hang the run.
            ASSERT_EQ(::mkfifo((game / c.file).c_str(), 0600), 0);
        } else {
            // Sparse: no disk, and a read first would take 3 GB of memory.
            std::ofstream(game / c.file).close();
            fs::resize_file(game / c.file, std::uintmax_t{3} << 30);
        }
        const ProcessRun run = sandbox.play(game);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(std::string("Cannot read '") + c.file + "': " + c.reason),
                  std::string::npos)
            << run.err;
    }
}

// ---- arithmetic and threads

TEST(RunLimits, TheIntegerQuotientThatDoesNotFitIsAnError) {
    Sandbox sandbox;
    const fs::path game = write_game(
        sandbox, "quotient", {{"main.bas", "PRINT -9223372036854775808 \\ -1\nPRINT \"after\"\n"}});
    const ProcessRun run = sandbox.play(game);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("Integer overflow: -9223372036854775808 \\ -1 does not fit in an "
                           "Integer"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("after"), std::string::npos) << run.out;
}

TEST(RunLimits, ARunEndsWithFourThousandSleepingThreads) {
    Sandbox sandbox;
    std::string source = "SUB NAP\n  DELAY 600000\nEND SUB\n";
    for (int i = 0; i < 4000; ++i)
        source += "CALL THREAD NAP() AS \"nap" + std::to_string(i) + "\"\n";
    source += "PRINT \"started\"\n";
    // Each thread's start and end are turns handed between threads: thousands of wake-ups, slow
    // on a loaded machine. Still far below the sleeps' ten minutes.
    velto::testing::ProcessOptions options;
    options.limit = std::chrono::seconds(90);
    const ProcessRun run =
        sandbox.play(write_game(sandbox, "sleepers", {{"main.bas", source}}), options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, terminal_text("started\n"));
    EXPECT_EQ(run.err, kRunStartLog);
}

}  // namespace
