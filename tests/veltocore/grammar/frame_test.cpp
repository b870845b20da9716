// The lexical frame and the parse entry: statement separators, trailing comments, whitespace,
// the error record with its six-line display, invalid input and the nesting limit.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "grammar_case.hpp"
#include "veltocore/grammar/parse_error.hpp"
#include "veltobase/utf8.hpp"

namespace velto::core::testing {
namespace {

VELTO_GRAMMAR_TABLE(
    StatementEnds, statement_style(), GrammarCase{Rule::program, "", "program(EOI)"},
    {Rule::program, "X = 1 ' note\n",
     "program(statement(assignment(lvalue(ident'X') expression'1 ')) EOI)"},
    // Everything up to the line break is comment, colons included.
    {Rule::program, "X = 1 ' a : Y = 2\n",
     "program(statement(assignment(lvalue(ident'X') expression'1 ')) EOI)"},
    {Rule::program, "X = 1 :: Y = 2\n",
     "program(statement(assignment(lvalue(ident'X') expression'1 ')) "
     "statement(assignment(lvalue(ident'Y') expression'2')) EOI)"},
    {Rule::program, "X = 1 : : Y = 2\n",
     "program(statement(assignment(lvalue(ident'X') expression'1 ')) "
     "statement(assignment(lvalue(ident'Y') expression'2')) EOI)"},
    // After a colon an apostrophe begins a whole-line comment statement.
    {Rule::program, "X = 1 : ' note\n",
     "program(statement(assignment(lvalue(ident'X') expression'1 ')) statement(comment_stmt'\\' "
     "note') EOI)"},
    {Rule::program, "X = 1 REM note\n",
     "error 1:7 expected EOI, kw_or, kw_and, kw_mod, comparison_op, add_op, or postfix_op"},
    // A trailing comment needs a separator after it, even at the end of the text.
    {Rule::program, "X = 1 ' c",
     "error 1:7 expected EOI, kw_or, kw_and, kw_mod, comparison_op, add_op, or postfix_op"},
    {Rule::program, "X = 1 ' c\r\nY = 2\rZ = 3",
     "program(statement(assignment(lvalue(ident'X') expression'1 ')) "
     "statement(assignment(lvalue(ident'Y') expression'2')) "
     "statement(assignment(lvalue(ident'Z') expression'3')) EOI)"},
    {Rule::program, "X =\t1", "program(statement(assignment(lvalue(ident'X') expression'1')) EOI)"},
    // Only spaces and tabs are whitespace: not a form feed, not a non-breaking space.
    {Rule::program, "X =\f1", "error 1:4 expected not_expr"},
    {Rule::program,
     "X =\xC2\xA0"
     "1",
     "error 1:4 expected not_expr"},
    // One EOL absorbs blank lines, whitespace-only lines and extra colons.
    {Rule::program, "X = 1\n\n \t \n:\n  Y = 2",
     "program(statement(assignment(lvalue(ident'X') expression'1')) "
     "statement(assignment(lvalue(ident'Y') expression'2')) EOI)"},
    {Rule::end_namespace, "END  NAMESPACE", "error 1:1 expected end_namespace"},
    {Rule::end_namespace, "END\tNAMESPACE", "error 1:1 expected end_namespace"},
    {Rule::end_namespace, "ENDNAMESPACE", "end_namespace'ENDNAMESPACE'"},
    {Rule::end_namespace, "end Namespace", "end_namespace'end Namespace'"});

// The start rule decides how much of the text must match and which pairs come back.
VELTO_GRAMMAR_TABLE(StartRules, statement_style(),
                    // A rule that does not end in EOI leaves the rest unread.
                    GrammarCase{Rule::ident, "abc def", "ident'abc'"}, {Rule::EOI, "", "EOI"},
                    {Rule::EOI, "x", "error 1:1 expected EOI"},
                    // A silent start rule hands back its inner pairs: EOL has none.
                    {Rule::EOL, "' note\n::\n", ""}, {Rule::expression, "1", "expression'1'"},
                    // A silent rule is never recorded, so nothing stands in the message.
                    {Rule::WHITESPACE, "x", "error 1:1 unknown parsing error"},
                    {Rule::NL, "x", "error 1:1 unknown parsing error"});

// Exact displays: line numbers of several digits, tabs in the underline, line breaks at the
// position shown as symbols, columns counted in characters.
VELTO_GRAMMAR_TABLE(
    Displays, statement_style(),
    GrammarCase{Rule::program, "\nX = 1",
                "error\n"
                " --> 1:1\n"
                "  |\n"
                "1 | \u240A\n"
                "  | ^---\n"
                "  |\n"
                "  = expected program"},
    {Rule::program, "x = 1\r\ny = \r\n",
     "error\n"
     " --> 2:5\n"
     "  |\n"
     "2 | y = \u240D\u240A\n"
     "  |     ^---\n"
     "  |\n"
     "  = expected not_expr"},
    {Rule::program, "a=1\nb=2\nc=3\nd=4\ne=5\nf=6\ng=7\nh=8\ni=9\n\tj = )\n",
     "error\n"
     "  --> 10:6\n"
     "   |\n"
     "10 | \tj = )\n"
     "   | \t    ^---\n"
     "   |\n"
     "   = expected not_expr"},
    {Rule::program, "s = \"\xC3\xA9t\xC3\xA9\" +\n",
     "error\n"
     " --> 1:12\n"
     "  |\n"
     "1 | s = \"\xC3\xA9t\xC3\xA9\" +\u240A\n"
     "  |            ^---\n"
     "  |\n"
     "  = expected primary"},
    // An unclosed string is reported at its opening quote: atomic rules are recorded whole.
    {Rule::program, "x = \"abc\n",
     "error\n"
     " --> 1:5\n"
     "  |\n"
     "1 | x = \"abc\n"
     "  |     ^---\n"
     "  |\n"
     "  = expected not_expr"},
    // At the end of a text that ends in a line break the shown line is empty.
    {Rule::program, "x = 1\ny = (\n",
     "error\n"
     " --> 2:6\n"
     "  |\n"
     "2 | y = (\u240A\n"
     "  |      ^---\n"
     "  |\n"
     "  = expected not_expr"});

struct MessageCase {
    std::vector<Rule> expected;
    std::vector<Rule> unexpected;
    std::string message;
};

TEST(ParseErrorMessage, ListsRulesInTheFixedForms) {
    const std::vector<MessageCase> cases = {
        {{}, {}, "unknown parsing error"},
        {{Rule::ident}, {}, "expected ident"},
        {{Rule::ident, Rule::number}, {}, "expected ident or number"},
        {{Rule::ident, Rule::number, Rule::string}, {}, "expected ident, number, or string"},
        {{Rule::EOI, Rule::ident, Rule::number, Rule::string},
         {},
         "expected EOI, ident, number, or string"},
        {{}, {Rule::kw_rem}, "unexpected kw_rem"},
        {{Rule::ident},
         {Rule::kw_rem, Rule::kw_play},
         "unexpected kw_rem or kw_play; expected ident"},
    };
    for (const auto& c : cases) EXPECT_EQ(attempts_message(c.expected, c.unexpected), c.message);
}

TEST(ParseErrorMessage, ListsAreSortedByRuleNumberWithoutRepeats) {
    const ParseError error =
        make_parse_error("x", 0, {Rule::string, Rule::EOI, Rule::string, Rule::ident},
                         {Rule::kw_play, Rule::kw_print, Rule::kw_play}, "m");
    EXPECT_EQ(error.expected, (std::vector<Rule>{Rule::EOI, Rule::ident, Rule::string}));
    EXPECT_EQ(error.unexpected, (std::vector<Rule>{Rule::kw_print, Rule::kw_play}));
}

struct InvalidInput {
    std::string text;
    std::size_t line, column;
};

TEST(ParseInput, InvalidUtf8IsAParseErrorAtTheFirstBadByte) {
    const std::vector<InvalidInput> cases = {
        {"x = \"\xFF\"", 1, 6},
        {"x = 1\ny = \"\xC3\"", 2, 6},       // truncated sequence
        {"x = \"\xC0\x80\"", 1, 6},          // overlong NUL
        {"x = \"\xED\xA0\x80\"", 1, 6},      // surrogate
        {"x = \"\xF4\x90\x80\x80\"", 1, 6},  // above U+10FFFF
        {"\xE2\x82", 1, 1},                  // cut off at the end
    };
    for (const auto& c : cases) {
        const ParseResult result = parse(Rule::program, c.text);
        const auto* error = std::get_if<ParseError>(&result);
        ASSERT_NE(error, nullptr) << quoted(c.text);
        EXPECT_EQ(error->message, "invalid UTF-8 in the source text");
        EXPECT_EQ(error->line, c.line) << quoted(c.text);
        EXPECT_EQ(error->column, c.column) << quoted(c.text);
        // The shown line is itself valid UTF-8, so it can go into JSON and log lines.
        EXPECT_EQ(first_invalid_utf8(error->line_text), std::string_view::npos);
    }
}

TEST(ParseInput, DeepNestingFailsWithAParseErrorInsteadOfExhaustingTheStack) {
    const std::vector<std::string> inputs = {
        "x = " + std::string(100000, '('),
        "x = " + std::string(100000, '['),
        [] {
            std::string nested = "x = ";
            for (int i = 0; i < 30000; ++i) nested += "{a: ";
            return nested;
        }(),
        "x = " + std::string(50000, '-') + "1",
        std::string(20000, 'I'),  // a long name is not nesting: it parses or fails normally
    };
    for (std::size_t i = 0; i + 1 < inputs.size(); ++i) {
        const ParseResult result = parse(Rule::program, inputs[i]);
        const auto* error = std::get_if<ParseError>(&result);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message, "nesting too deep");
        EXPECT_EQ(error->line, 1u);
    }
    EXPECT_EQ(parse_message(Rule::program, inputs.back()), "1:20001 expected lvalue_postfix");
}

TEST(ParseInput, NestingWellWithinTheLimitParses) {
    // 150 parenthesis levels and 200 nested IF blocks are far beyond real programs.
    const std::string parens = "x = " + std::string(150, '(') + "1" + std::string(150, ')');
    EXPECT_TRUE(std::holds_alternative<ParseTree>(parse(Rule::program, parens)));
    std::string ifs;
    for (int i = 0; i < 200; ++i) ifs += "IF a THEN\n";
    for (int i = 0; i < 200; ++i) ifs += "END IF\n";
    EXPECT_TRUE(std::holds_alternative<ParseTree>(parse(Rule::program, ifs)));
}

TEST(ParseTreeLines, LineAndColumnOfAnyByte) {
    // LF, CR LF and a lone CR each end a line; columns count characters.
    const std::string text = "a = 1\r\nb = \"\xC3\xA9\" : c = 2\rd = 3\n";
    const ParseResult result = parse(Rule::program, text);
    ASSERT_TRUE(std::holds_alternative<ParseTree>(result));
    const auto& tree = std::get<ParseTree>(result);
    struct Expect {
        std::uint32_t byte;
        std::size_t line, column;
    };
    const std::vector<Expect> cases = {
        {0, 1, 1},  {5, 1, 6},   {6, 1, 7},  {7, 2, 1}, {12, 2, 6},  // the é, two bytes
        {14, 2, 7}, {23, 2, 16}, {24, 3, 1},                         // the d after the lone CR
        {30, 4, 1}, {999, 4, 1},
    };
    for (const auto& c : cases) {
        const LineCol lc = tree.line_col(c.byte);
        EXPECT_EQ(lc.line, c.line) << "byte " << c.byte;
        EXPECT_EQ(lc.column, c.column) << "byte " << c.byte;
    }
    // The pairs point into the tree's own copy of the text.
    const Pair& program = tree.pairs().front();
    EXPECT_EQ(tree.text(program.inner[1].inner[0].inner[1]), "\"\xC3\xA9\" ");
    EXPECT_EQ(tree.source()->size(), text.size());
}

TEST(ParseConcurrency, ParsesOnSeveralThreadsAtOnceAgree) {
    std::string program;
    for (int i = 0; i < 300; ++i)
        program += "x" + std::to_string(i) + " = (a + " + std::to_string(i) + ") * b(1, 2)\n";
    const std::string broken = program + "y = (1 +\n";
    const std::string want_tree = parse_compact(Rule::program, program);
    const std::string want_error = parse_compact(Rule::program, broken);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                mismatches[t] += parse_compact(Rule::program, program) != want_tree;
                mismatches[t] += parse_compact(Rule::program, broken) != want_error;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace velto::core::testing
