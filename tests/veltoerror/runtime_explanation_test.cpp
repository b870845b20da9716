// The runtime-error explanation: its layout, where the tip comes from, and the plain text a
// terminal shows.
#include <gtest/gtest.h>

#include <string>

#include "veltoerror/friendly_texts.hpp"

namespace velto::error {
namespace {

// The arguments after the message are an optional hint, an optional file, the line and the column.
// With no hint, the tip comes from the table, and "Division by zero" is swapped for its friendly
// sentence.
TEST(ExplainRuntimeError, LayoutWithFileAndWithoutLocation) {
    EXPECT_EQ(explain_runtime_error("PRINT", "Division by zero", std::nullopt, "lib/a.bas", 4, 9),
              "## Velto-tan here!\n\n**Location:** `lib/a.bas` line 4, column 9\n\n"
              "Whoops! You tried to divide by zero \u2014 that's a number no-no even for me!\n\n"
              "---\n\n**Velto-tan's Tip:** Make sure the divisor isn't zero before dividing. You "
              "can check with `IF x <> 0 THEN`.\n\nPress **F1** for help\n");
    EXPECT_EQ(explain_runtime_error("", "Boom", "Use a smaller number", std::nullopt, 0, 5),
              "## Velto-tan here!\n\nBoom\n\n---\n\n**Velto-tan's Tip:** Use a smaller "
              "number\n\nPress **F1** for help\n");
    // With a line but no file the location stays, just without the quoted path.
    EXPECT_NE(explain_runtime_error("", "Boom", std::nullopt, std::nullopt, 3, 1)
                  .find("**Location:** line 3, column 1\n\n"),
              std::string::npos);
}

// tip_start is a prefix, so the rest of a tip can be reworded without breaking its row.
struct TipCase {
    const char* keyword;
    const char* message;
    const char* tip_start;
};

class RuntimeTip : public ::testing::TestWithParam<TipCase> {};

// A known message wins over the keyword: FOR with "Division by zero" gets the divisor tip, not the
// loop tip.
TEST_P(RuntimeTip, MessageRowsBeforeKeywordRows) {
    EXPECT_TRUE(
        runtime_error_tip(GetParam().keyword, GetParam().message).starts_with(GetParam().tip_start))
        << runtime_error_tip(GetParam().keyword, GetParam().message);
}

// The message "x" matches no message row, which leaves the choice to the keyword. Keywords match
// in any case ("if", "Dim") but as a whole: "SET SPRITE" misses the "sprite" row and gets the
// general tip.
INSTANTIATE_TEST_SUITE_P(
    Rows, RuntimeTip,
    ::testing::Values(
        TipCase{"FOR", "Division by zero", "Make sure the divisor"},
        TipCase{"DIM", "Array index out of bounds: A(3)", "Array indices start at 1"},
        TipCase{"", "Undefined function or subroutine: 'F'", "Check that you've"},
        TipCase{"PRINT", "Audio not available", "Sound needs a sound device"},
        TipCase{"PRINT", "Video playback is not available", "Most graphics commands"},
        TipCase{"if", "x", "IF statements need"}, TipCase{"Dim", "x", "DIM declares arrays."},
        TipCase{"for", "x", "FOR loops need"}, TipCase{"print", "x", "PRINT displays text"},
        TipCase{"INPUT", "x", "INPUT waits"}, TipCase{"WHILE", "x", "WHILE loops need"},
        TipCase{"SCREEN", "x", "Try `SCREEN 320, 200`"},
        TipCase{"sprite", "x", "Sprites need to be enabled"},
        TipCase{"SET SPRITE", "x", "Double-check the command syntax"},
        TipCase{"", "x", "Double-check the command syntax"}));

TEST(PlainText, RemovesMarkdownMarksAndTrims) {
    // The hint carries marks of its own, which shows that they are removed inside the text too and
    // not just where the layout puts them.
    const std::string md = explain_runtime_error("", "Boom", "Count to ---ten**", "a.bas", 2, 3);
    // Backticks stay. The rule between "Boom" and the tip goes but the blank lines around it do
    // not, hence four newlines in a row; the newline at the end is trimmed.
    EXPECT_EQ(plain_text(md),
              "Velto-tan here!\n\nLocation: `a.bas` line 2, column 3\n\nBoom\n\n\n\nVelto-tan's "
              "Tip: Count to ten\n\nPress F1 for help");
    // One pass per mark: what a removal joins together stays.
    EXPECT_EQ(plain_text("#### x"), "##x");
    // Removal runs from the left, so the first two stars go as a pair and the third is left before
    // the dash.
    EXPECT_EQ(plain_text("***-"), "*-");
}

}  // namespace
}  // namespace velto::error
