// Row helpers for the behaviour, pattern, shader and media statement grammar tests: the tree of
// a one-statement program, and the place where a program that must not parse stops.
#pragma once

#include <string>

#include "grammar_case.hpp"

namespace velto::core::testing {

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
