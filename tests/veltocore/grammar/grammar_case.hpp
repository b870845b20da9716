// The grammar tests' shared case helpers, in one header:
// - table rows (GrammarCase): a start rule, an input and the expected outcome, which is either
//   a compact tree (pair_tree.hpp), "error L:C message", or "error\n" and the whole display.
//   Every row is also parsed plainly, without the memo and the first-byte fast failures; the
//   two parses must agree exactly;
// - rows of one-statement programs and of programs that must fail at a place (FailCase);
// - shapes (graphics_shape, ShapeCase): the compact text of the pairs that a graphics or sprite
//   statement leaves: an `expression` as {its text}, `ident` and `string` with their text,
//   `statement` and `graphics_stmt` by their one inner pair, every other pair as
//   name(inner pairs).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "pair_tree.hpp"
#include "veltocore/grammar/parse_options.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::core::testing {

struct GrammarCase {
    Rule start;
    std::string text;
    std::string expected;
};

inline void PrintTo(const GrammarCase& c, std::ostream* os) {
    *os << rule_name(c.start) << " " << quoted(c.text);
}

inline std::string describe(const ParseResult& result, const TreeStyle& style, bool short_error) {
    if (const auto* error = std::get_if<ParseError>(&result)) {
        if (short_error)
            return "error " + std::to_string(error->line) + ":" + std::to_string(error->column) +
                   " " + error->message;
        return "error\n" + error->display();
    }
    return compact_tree(std::get<ParseTree>(result), style);
}

// The outcome in the form the row expects it.
inline std::string outcome(const GrammarCase& c, const TreeStyle& style) {
    const bool short_error = c.expected.rfind("error ", 0) == 0;
    const std::string memoised = describe(parse(c.start, c.text), style, short_error);
    const std::string plain =
        describe(parse_with_options(c.start, c.text, {.memo = false, .fast_fail = false}), style,
                 short_error);
    if (memoised != plain) return "the plain parse differs:\n" + memoised + "\nplain:\n" + plain;
    return memoised;
}

// One parameterised suite per table: VELTO_GRAMMAR_TABLE(Name, style, rows...).
#define VELTO_GRAMMAR_TABLE(Name, style, ...)                                               \
    class Name : public ::testing::TestWithParam<::velto::core::testing::GrammarCase> {};   \
    TEST_P(Name, Parses) {                                                                  \
        EXPECT_EQ(::velto::core::testing::outcome(GetParam(), style), GetParam().expected); \
    }                                                                                       \
    INSTANTIATE_TEST_SUITE_P(                                                               \
        Rows, Name,                                                                         \
        ::testing::ValuesIn(std::vector<::velto::core::testing::GrammarCase>{__VA_ARGS__}))

// ---- one-statement programs and failure places
// A program that holds exactly one statement, given the tree of the statement's family pair.
inline std::string one_statement(const std::string& family_tree) {
    return "program(statement(" + family_tree + ") EOI)";
}

// A text that must fail as a program, and the "line:column" of the failure. Only the place is
// compared: it tells which part of the line broke the statement, while the lists of expected
// rules belong to the whole grammar.
struct FailCase {
    std::string text;
    std::string at;
};

inline void PrintTo(const FailCase& c, std::ostream* os) {
    *os << quoted(c.text);
}

inline std::string failure_place(const std::string& text) {
    const ParseResult result = parse(Rule::program, text);
    const auto* error = std::get_if<ParseError>(&result);
    if (!error) return "parsed: " + compact_tree(std::get<ParseTree>(result), statement_style());
    return std::to_string(error->line) + ":" + std::to_string(error->column);
}

#define VELTO_GRAMMAR_FAILS(Name, ...)                                                    \
    class Name : public ::testing::TestWithParam<::velto::core::testing::FailCase> {};    \
    TEST_P(Name, FailsAt) {                                                               \
        EXPECT_EQ(::velto::core::testing::failure_place(GetParam().text), GetParam().at); \
    }                                                                                     \
    INSTANTIATE_TEST_SUITE_P(                                                             \
        Rows, Name,                                                                       \
        ::testing::ValuesIn(std::vector<::velto::core::testing::FailCase>{__VA_ARGS__}))

}  // namespace velto::core::testing

namespace velto::testing {

// ---- shapes
inline std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

inline void render_pair(const core::ParseTree& tree, const core::Pair& pair, std::string& out) {
    using core::Rule;
    const std::string_view text = tree.text(pair);
    switch (pair.rule) {
        case Rule::expression:
            out.append("{").append(trimmed(text)).append("}");
            return;
        case Rule::ident:
        case Rule::string:
            out.append(core::rule_name(pair.rule)).append("{").append(text).append("}");
            return;
        case Rule::statement:
        case Rule::graphics_stmt:
            if (pair.inner.size() == 1) {
                render_pair(tree, pair.inner.front(), out);
                return;
            }
            break;
        default:
            break;
    }
    out.append(core::rule_name(pair.rule));
    if (pair.inner.empty()) return;
    out.append("(");
    for (std::size_t i = 0; i < pair.inner.size(); ++i) {
        if (i > 0) out.append(" ");
        render_pair(tree, pair.inner[i], out);
    }
    out.append(")");
}

// The shapes of the statements of `source`, joined by " ; "; "parse error" when the text does
// not parse. A statement of another family shows its family pair ("assignment(...)").
inline std::string graphics_shape(std::string_view source) {
    const core::ParseResult result = core::parse(core::Rule::program, source);
    if (std::holds_alternative<core::ParseError>(result)) return "parse error";
    const auto& tree = std::get<core::ParseTree>(result);
    const core::Pair& program = tree.pairs().front();
    std::string out;
    int statements = 0;
    for (const core::Pair& child : program.inner) {
        if (child.rule != core::Rule::statement) continue;
        if (statements++ > 0) out.append(" ; ");
        render_pair(tree, child, out);
    }
    return out;
}

// A statement and the shape it must leave.
struct ShapeCase {
    const char* source;
    const char* shape;
};

inline void expect_shapes(std::initializer_list<ShapeCase> cases) {
    for (const ShapeCase& c : cases) EXPECT_EQ(graphics_shape(c.source), c.shape) << c.source;
}

}  // namespace velto::testing
