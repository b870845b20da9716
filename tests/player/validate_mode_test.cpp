// `veltoplayer --validate` as editors run it: the exact JSON on standard output (nothing on
// standard error), the exit codes, and the usage errors that print no JSON.
#include <gtest/gtest.h>

#include <string>

#include "validate_run.hpp"

namespace {

using velto::testing::run_player;

const std::string kData = std::string(VELTO_TEST_DATA_DIR) + "/validate/";

std::string failure(const std::string& file, const std::string& message, const char* phase) {
    std::string out = "{\n  \"errors\": [\n    {\n      \"column\": 0,\n      \"file\": \"" + file +
                      "\",\n      \"line\": 0,\n      \"message\": \"" + message + "\"";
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

INSTANTIATE_TEST_SUITE_P(
    Folders, ValidateSourceProblem,
    ::testing::Values(
        JsonCase{"no_entry", failure("main.bas", "main.velto or main.bas not found", nullptr)},
        JsonCase{"missing_import",
                 failure("main.bas",
                         "I can't find that file \u2014 is the path right? (Import file not found: "
                         "helpers/missing (tried helpers/missing.bas))",
                         "preprocess")},
        JsonCase{"circular",
                 failure("main.bas",
                         "Uh oh, there's a circular import loop! That would go on forever. "
                         "(Circular import detected: ./loop.bas)",
                         "preprocess")},
        JsonCase{"bad_directive",
                 failure("main.velto",
                         "The `IMPORT` line doesn't look right \u2014 it should be: `IMPORT "
                         "\\\"filename\\\"`",
                         "preprocess")},
        // main.bas is a folder: the reason is said, not taken for a wrong path.
        JsonCase{
            "unreadable_entry",
            failure("main.bas", "I can't read the file `main.bas`: it is a folder, not a file.",
                    "preprocess")}));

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
    EXPECT_EQ(r.out, failure("main.bas", "main.velto or main.bas not found", nullptr));
}

}  // namespace
