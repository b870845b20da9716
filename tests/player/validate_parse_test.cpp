// `--validate` on sources that reach the parser: the line count of the combined text, parse
// errors placed in the file and line they came from through the line map (the details numbered
// as that file is, an unclosed block where it opened), and SHADER blocks translated.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "validate_run.hpp"

namespace {

using nlohmann::json;
using velto::testing::run_player;

const std::string kData = std::string(VELTO_TEST_DATA_DIR) + "/validate/";

// The document as printed, checked for the exact layout (sorted keys, two-space indent, one
// final line break) by printing it again.
json printed_document(const std::string& out) {
    json doc = json::parse(out);
    EXPECT_EQ(doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n", out);
    return doc;
}

TEST(ValidateParse, ValidSourcesReportTheCombinedLineCount) {
    struct Case {
        const char* folder;
        int lines;
    };
    // imports: 4 + 2 imported lines and 1 of its own; both_entries: main.velto wins over a
    // main.bas that would not parse; the last line counts without its line break.
    for (const Case& c :
         {Case{"imports", 7}, Case{"both_entries", 1}, Case{"crlf_no_final_break", 3}}) {
        auto r = run_player("--validate '" + kData + c.folder + "'");
        EXPECT_EQ(r.exit_code, 0) << c.folder;
        EXPECT_EQ(r.out,
                  "{\n  \"lines\": " + std::to_string(c.lines) + ",\n  \"valid\": true\n}\n");
        EXPECT_EQ(r.err, "");
    }
}

struct ParseFailure {
    const char* folder;
    const char* file;
    unsigned line;
    unsigned column;
    std::string message;
};

// The friendly text around the parser's display of the combined text.
std::string explained(const std::string& location, const std::string& explanation,
                      const std::string& tip, const std::string& display) {
    return "## Velto-tan here!\n\n" + location + "\n\n" + explanation +
           "\n\n---\n\n**Velto-tan's Tip:** " + tip +
           "\n\nPress **F1** for help\n\n<details>\n<summary>Details</summary>\n\n```\n" + display +
           "\n```\n\n</details>\n";
}

class ValidateParseError : public ::testing::TestWithParam<ParseFailure> {};

TEST_P(ValidateParseError, PlacesTheErrorInItsSourceFile) {
    const auto& c = GetParam();
    auto r = run_player("--validate '" + kData + c.folder + "'");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    json doc = printed_document(r.out);
    ASSERT_EQ(doc["errors"].size(), 1u);
    const json& error = doc["errors"][0];
    EXPECT_EQ(doc["valid"], false);
    EXPECT_EQ(error["phase"], "parse");
    EXPECT_EQ(error["file"], c.file);
    EXPECT_EQ(error["line"], c.line);
    EXPECT_EQ(error["column"], c.column);
    EXPECT_EQ(error["message"], c.message);
}

const std::string kUnclosedTip = "after the block's last statement.";

INSTANTIATE_TEST_SUITE_P(
    Folders, ValidateParseError,
    ::testing::Values(
        // Combined line 5 is line 3 of the imported file, in the display too.
        ParseFailure{
            "import_error", "lib/broken.bas", 3, 9,
            explained("**Location:** `lib/broken.bas` line 3, column 9",
                      "I got confused by the syntax here.",
                      "Double-check the spelling and structure of this line.",
                      " --> 3:9\n  |\n3 | Z = (X +\u240A\n  |         ^---\n  |\n  = expected "
                      "primary")},
        // The parser runs out of text inside the WHILE: the error names it where it opened.
        ParseFailure{"unclosed_block", "main.bas", 2, 1,
                     explained("**Location:** `main.bas` line 2, column 1",
                               "This `WHILE` block, opened on line 2, is never closed: the file "
                               "ends before its `WEND`.",
                               "Every `WHILE` needs its `WEND` " + kUnclosedTip,
                               " --> 4:1\n  |\n4 | \n  | ^---\n  |\n  = expected statement")},
        // An imported file's unclosed FOR swallows the rest of the game; it opened there.
        // The text ends after main.bas's second line: the details show its third.
        ParseFailure{"unclosed_in_import", "lib/count.bas", 2, 1,
                     explained("**Location:** `lib/count.bas` line 2, column 1",
                               "This `FOR` block, opened on line 2, is never closed: the file "
                               "ends before its `NEXT`.",
                               "Every `FOR` needs its `NEXT` " + kUnclosedTip,
                               " --> 3:1\n  |\n3 | \n  | ^---\n  |\n  = expected statement")}),
    [](const auto& info) { return std::string(info.param.folder); });

TEST(ValidateBuild, ASHADERBlockThatDoesNotTranslateIsAFindingAtItsLine) {
    // The block stands inside a SUB that never runs: a run would refuse it only when it did.
    auto r = run_player("--validate '" + kData + "bad_shader'");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    json doc = printed_document(r.out);
    ASSERT_EQ(doc["errors"].size(), 1u);
    const json& error = doc["errors"][0];
    EXPECT_EQ(error["phase"], "build");
    EXPECT_EQ(error["file"], "main.bas");
    // At the block's line that holds the mistake, in the game's words.
    EXPECT_EQ(error["line"], 4);
    EXPECT_EQ(error["column"], 7);
    EXPECT_NE(error["message"].get<std::string>().find("NOTHING_HERE is not defined"), std::string::npos)
        << error["message"];
}

TEST(ValidateExamples, EverySampleProgramIsValid) {
    const auto examples =
        std::filesystem::path(VELTO_TEST_DATA_DIR) / ".." / ".." / ".." / "examples";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        if (!entry.is_directory()) continue;
        auto r = run_player("--validate '" + entry.path().string() + "'");
        EXPECT_EQ(r.exit_code, 0) << entry.path() << "\n" << r.out << r.err;
        EXPECT_TRUE(r.out.find("\"valid\": true") != std::string::npos) << entry.path();
        ++checked;
    }
    EXPECT_GE(checked, 5);
}

}  // namespace
