// Table rows for grammar tests: a start rule, an input and the expected outcome, which is either
// a compact tree (pair_tree.hpp), "error L:C message", or "error\n" and the whole display.
// Every row is also parsed plainly, without the memo and the first-byte fast failures; the two
// parses must agree exactly.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "pair_tree.hpp"
#include "veltocore/grammar/parse_options.hpp"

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

}  // namespace velto::core::testing
