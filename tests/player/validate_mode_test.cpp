// `veltoplayer --validate` as editors run it: the exact JSON on standard output (nothing on
// standard error) with each error at its file, line and column, the exit codes, and the usage
// errors that print no JSON.
#include <gtest/gtest.h>

#include <string>

#include "validate_run.hpp"

namespace {

using velto::testing::run_player;

const std::string kData = std::string(VELTO_TEST_DATA_DIR) + "/validate/";

std::string failure(const std::string& file, unsigned line, unsigned column,
                    const std::string& message, const char* phase) {
    std::string out = "{\n  \"errors\": [\n    {\n      \"column\": " + std::to_string(column) +
                      ",\n      \"file\": \"" + file +
                      "\",\n      \"line\": " + std::to_string(line) + ",\n      \"message\": \"" +
                      message + "\"";
    if (phase) out += ",\n      \"phase\": \"" + std::string(phase) + "\"";
    return out + "\n    }\n  ],\n  \"valid\": false\n}\n";
}

struct JsonCase {
    const char* folder;
    std::string out;
};

class ValidateSourceProblem : public ::testing::TestWithParam<JsonCase> {};

TEST_P(ValidateSourceProblem, PrintsOneFailureObjectAndExitsOne) {
    auto r = run_player("--validate '" + kData + GetParam().folder + "'");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.err, "");
}

// Preprocessor errors stand at the IMPORT line that failed, in the file that holds it (a file
// that is not UTF-8: at its first bad byte); what a run refuses after parsing is phase "build".
INSTANTIATE_TEST_SUITE_P(
    Folders, ValidateSourceProblem,
    ::testing::Values(
        JsonCase{"no_entry",
                 failure("main.bas", 0, 0, "main.velto or main.bas not found", nullptr)},
        JsonCase{"missing_import",
                 failure("main.bas", 2, 1,
                         "I can't find that file \u2014 is the path right? (Import file not found: "
                         "helpers/missing (tried helpers/missing.bas))",
                         "preprocess")},
        // The import that closes the loop, in the imported file.
        JsonCase{"circular",
                 failure("loop.bas", 1, 1,
                         "Uh oh, there's a circular import loop! That would go on forever. "
                         "(Circular import detected: ./loop.bas)",
                         "preprocess")},
        JsonCase{"bad_directive",
                 failure("main.velto", 1, 1,
                         "The `IMPORT` line doesn't look right \u2014 it should be: `IMPORT "
                         "\\\"filename\\\"`",
                         "preprocess")},
        JsonCase{"outside_import",
                 failure("main.bas", 2, 3,
                         "I can only import files from inside the game folder, and "
                         "`../elsewhere` is outside it.",
                         "preprocess")},
        JsonCase{"not_utf8_import",
                 failure("lib/text.bas", 2, 8,
                         "I can't read the file `lib/text.bas`: not valid UTF-8 at line 2.",
                         "preprocess")},
        // main.bas is a folder: the reason is said, not taken for a wrong path.
        JsonCase{
            "unreadable_entry",
            failure("main.bas", 0, 0,
                    "I can't read the file `main.bas`: it is a folder, not a file.", "preprocess")},
        JsonCase{
            "file_handle",
            failure("main.bas", 2, 30,
                    "File handle #300 is out of range: use a handle from #1 to #255", "build")}),
    [](const auto& info) { return std::string(info.param.folder); });

struct UsageCase {
    std::string path;
    std::string err;
};

class ValidateUsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ValidateUsageError, PrintsOneLineOnStandardErrorAndExitsTwo) {
    auto r = run_player("--validate '" + GetParam().path + "'");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ValidateUsageError,
    ::testing::Values(UsageCase{"game.veltocart",
                                "Error: --validate does not support .veltocart files (yet)\n"},
                      UsageCase{kData + "imports.veltocart/",
                                "Error: --validate does not support .veltocart files (yet)\n"},
                      UsageCase{"game.VELTOCART", "Error: game.VELTOCART is not a directory\n"},
                      UsageCase{"no/such/folder", "Error: no/such/folder is not a directory\n"},
                      UsageCase{kData + "imports/main.bas",
                                "Error: " + kData + "imports/main.bas is not a directory\n"}));

TEST(ValidateMode, OtherModeFlagsStillOnlyValidate) {
    auto r = run_player("--dap --validate '" + kData + "no_entry'");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, failure("main.bas", 0, 0, "main.velto or main.bas not found", nullptr));
}

}  // namespace
