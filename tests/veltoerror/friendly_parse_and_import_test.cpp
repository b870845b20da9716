// Parse-error explanations (position and expected rules read back from the parser's display,
// mapped through the line map) and the IMPORT-error sentences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltoerror/friendly_texts.hpp"

namespace velto::error {
namespace {

// The parser's six-line display for an error at line:column.
std::string display(std::size_t line, std::size_t column, const std::string& text,
                    const std::string& message) {
    const std::string l = std::to_string(line);
    const std::string s(l.size(), ' ');
    // The column counts from 1, so column 7 puts six spaces before the caret. Column 0 must not be
    // passed: the unsigned subtraction would wrap to a huge length and std::string would throw.
    return s + "--> " + l + ":" + std::to_string(column) + "\n" + s + " |\n" + l + " | " + text +
           "\n" + s + " | " + std::string(column - 1, ' ') + "^---\n" + s + " |\n" + s + " = " +
           message;
}

// The collapsible tail that closes a whole explanation. The blank lines around the fence and the
// final newline are part of the exact comparison.
std::string folded(const std::string& raw) {
    return "<details>\n<summary>Details</summary>\n\n```\n" + raw + "\n```\n\n</details>\n";
}

TEST(FriendlyParseError, WholeTextWithLocationFromTheLineMap) {
    const std::string raw = display(3, 7, "PRINT 1 2", "expected EOI");
    const LineLookup map = [](std::size_t line) -> std::optional<SourceLine> {
        if (line == 3) return SourceLine{"lib/a.bas", 12};
        return std::nullopt;
    };
    // The details number the line as the file the user wrote does, the gutter widened to fit.
    EXPECT_EQ(friendly_parse_error(raw, map),
              "## Velto-tan here!\n\n**Location:** `lib/a.bas` line 12, column 7\n\n"
              "There's something unexpected at the end of this line.\n\n---\n\n"
              "**Velto-tan's Tip:** Check for extra characters or missing line breaks.\n\n"
              "Press **F1** for help\n\n" +
                  folded(display(12, 7, "PRINT 1 2", "expected EOI")));
}

TEST(FriendlyParseError, TheDetailsTakeTheSourceLineNumber) {
    struct Case {
        std::size_t combined, source;
    };
    // The pairs cover a gutter that keeps its width (9 to 3), shrinks (120 to 7), stays wholly
    // unchanged (4 to 4) and grows by a digit (99 to 100).
    for (const Case& c : {Case{9, 3}, Case{120, 7}, Case{4, 4}, Case{99, 100}}) {
        const std::string raw = display(c.combined, 2, "X = = 1", "expected expression");
        const std::string text = friendly_parse_error(raw, [&](std::size_t line) {
            return std::optional<SourceLine>{
                SourceLine{"main.bas", line == c.combined ? c.source : 0}};
        });
        EXPECT_NE(text.find(folded(display(c.source, 2, "X = = 1", "expected expression"))),
                  std::string::npos)
            << c.combined << "\n"
            << text;
    }
}

TEST(FriendlyParseError, AnUnclosedBlockIsNamedWhereItOpened) {
    const std::string raw = display(9, 1, "", "expected statement");
    const LineLookup map = [](std::size_t line) -> std::optional<SourceLine> {
        if (line <= 8) return SourceLine{"lib/a.bas", line - 5};
        return std::nullopt;
    };
    EXPECT_EQ(friendly_unclosed_block(raw, map, {"FOR", "NEXT", "lib/a.bas", 2, 3}),
              "## Velto-tan here!\n\n**Location:** `lib/a.bas` line 2, column 3\n\n"
              "This `FOR` block, opened on line 2, is never closed: the file ends before its "
              "`NEXT`.\n\n---\n\n**Velto-tan's Tip:** Every `FOR` needs its `NEXT` after the "
              "block's last statement.\n\nPress **F1** for help\n\n" +
                  folded(raw));
    // With an empty lookup and no file name in the record, the location is just line and column.
    EXPECT_NE(friendly_unclosed_block(raw, {}, {"IF", "END IF", std::nullopt, 4, 1})
                  .find("**Location:** line 4, column 1\n"),
              std::string::npos);
}

TEST(FriendlyParseError, LocationForms) {
    const std::string raw = display(5, 2, "X = ", "expected expression");
    const std::string body =
        "I was expecting a value or expression here.\n\n---\n\n**Velto-tan's Tip:** This could be "
        "a number, string, variable, or calculation.\n\nPress **F1** for help\n\n" +
        folded(raw);
    const LineLookup short_map = [](std::size_t) { return std::optional<SourceLine>{}; };
    const LineLookup unknown_line = [](std::size_t) {
        return std::optional<SourceLine>{SourceLine{"main.bas", 0}};
    };
    const std::string plain = "## Velto-tan here!\n\n**Location:** line 5, column 2\n\n" + body;
    EXPECT_EQ(friendly_parse_error(raw), plain);
    EXPECT_EQ(friendly_parse_error(raw, short_map), plain);  // line beyond the map
    EXPECT_EQ(friendly_parse_error(raw, unknown_line), "## Velto-tan here!\n\n" + body);
}

TEST(FriendlyParseError, NoLocationForLineZeroOrUnreadablePosition) {
    // Zero, a negative number, a bare sign, a number too large for 64 bits, a missing colon and a
    // missing column. The lookup below answers for any line, so a location can be absent only
    // because the position itself was rejected.
    for (const char* position :
         {"--> 0:4", "--> -1:4", "--> +:4", "--> 99999999999999999999:4", "--> 7", "--> 7:"}) {
        const std::string raw = std::string(position) + "\n = expected ident";
        const std::string text = friendly_parse_error(raw, [](std::size_t) {
            return std::optional<SourceLine>{SourceLine{"main.bas", 1}};
        });
        EXPECT_EQ(text.find("Location"), std::string::npos) << position;
        // An unreadable position must not cost the explanation, which comes from the "= expected"
        // line.
        EXPECT_NE(text.find("I need a name (variable, function, etc.) here."), std::string::npos);
    }
    EXPECT_NE(friendly_parse_error("--> +4:2").find("**Location:** line 4, column 2"),
              std::string::npos);
}

struct ExpectedCase {
    std::string message;  // the display's last line, after " = "
    std::string explanation;
};

class ParseExplanation : public ::testing::TestWithParam<ExpectedCase> {};

TEST_P(ParseExplanation, PicksTheFirstMatchingRow) {
    const std::string text = friendly_parse_error(display(1, 1, "x", GetParam().message));
    // The blank line before and the rule after pin the explanation as a complete paragraph, so a
    // longer sentence that merely contains it does not pass.
    EXPECT_NE(text.find("\n\n" + GetParam().explanation + "\n\n---\n\n"), std::string::npos)
        << text;
}

// Messages naming several rules show the priority: EOI wins over expression, statement over
// expression, and ident over number, whatever their order in the message. end_if has no row of its
// own and gets the general sentence.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseExplanation,
    ::testing::Values(
        ExpectedCase{"expected string_content",
                     "Looks like a string isn't closed \u2014 missing a quote mark (`\"`)?"},
        ExpectedCase{"expected EOI or expression",
                     "There's something unexpected at the end of this line."},
        ExpectedCase{"expected expression", "I was expecting a value or expression here."},
        ExpectedCase{"expected expression or statement",
                     "I don't recognize this as a valid statement."},
        ExpectedCase{"expected ident or number", "I need a name (variable, function, etc.) here."},
        ExpectedCase{"expected number", "I was expecting a number here."},
        ExpectedCase{"expected block, THEN", "I need a `THEN` after your `IF` condition!"},
        ExpectedCase{"expected end_if", "I got confused by the syntax here."},
        ExpectedCase{"unexpected kw_not; expected ident",
                     "I got confused by the syntax here."},  // not an "= expected " line
        ExpectedCase{"unknown parsing error", "I got confused by the syntax here."}));

TEST(FriendlyParseError, LaterPositionLineWinsAndRawLinesAreFoldedVerbatim) {
    // Two position lines and a Windows line ending in one input. The location must come from the
    // second, 2:3, and the details keep both lines but lose the carriage return.
    const std::string raw = "--> 1:1\n--> 2:3\r\n= expected EOI";
    const std::string text = friendly_parse_error(raw);
    EXPECT_NE(text.find("**Location:** line 2, column 3"), std::string::npos);
    EXPECT_NE(text.find("```\n--> 1:1\n--> 2:3\n= expected EOI\n```"), std::string::npos);
}

struct ImportCase {
    std::string message;
    std::string expected;
};

class FriendlyImport : public ::testing::TestWithParam<ImportCase> {};

TEST_P(FriendlyImport, RewritesThePreprocessorText) {
    EXPECT_EQ(friendly_import_error(GetParam().message), GetParam().expected);
}

// Only "No such file or directory" leads to the question about the path. Other reasons are
// repeated with a small first letter, as in "permission denied", apart from the directory case,
// which has its own wording. In the last row the bytes C4 B1 are the UTF-8 form of a dotless i, so
// the word is not a plain IMPORT; the message takes the general sentence with those bytes intact.
INSTANTIATE_TEST_SUITE_P(
    Texts, FriendlyImport,
    ::testing::Values(
        ImportCase{"Cannot read 'lib/x.bas': No such file or directory",
                   "I can't find the file `lib/x.bas` \u2014 is the path right?"},
        // Any other reason the file cannot be read is said, not taken for a wrong path.
        ImportCase{"Cannot read 'a.bas': Permission denied",
                   "I can't read the file `a.bas`: permission denied."},
        ImportCase{"Cannot read 'lib': Is a directory",
                   "I can't read the file `lib`: it is a folder, not a file."},
        ImportCase{"Cannot read 'a.bas': not valid UTF-8 at line 3",
                   "I can't read the file `a.bas`: not valid UTF-8 at line 3."},
        ImportCase{"Cannot read 'fifo.bas': Not a regular file",
                   "I can't read the file `fifo.bas`: not a regular file."},
        ImportCase{"Cannot import '../../lib.bas': it is outside the game folder",
                   "I can only import files from inside the game folder, and `../../lib.bas` is "
                   "outside it."},
        ImportCase{"Import file not found: util (tried util.bas)",
                   "I can't find that file \u2014 is the path right? (Import file not found: util "
                   "(tried util.bas))"},
        ImportCase{"Circular import detected: a.bas",
                   "Uh oh, there's a circular import loop! That would go on forever. (Circular "
                   "import detected: a.bas)"},
        ImportCase{"IMPORT requires a quoted filename: IMPORT util",
                   "The `IMPORT` line doesn't look right \u2014 it should be: `IMPORT "
                   "\"filename\"`"},
        ImportCase{"Invalid IMPORT syntax: \xC4\xB1mport \"a\"",
                   "Something went wrong loading the file: Invalid IMPORT syntax: \xC4\xB1mport "
                   "\"a\""}));

}  // namespace
}  // namespace velto::error
