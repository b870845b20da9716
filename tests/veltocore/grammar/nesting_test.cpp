// Nested parentheses cost linear time: the memo of `expression` removes the blow-up of trying
// each "(" as a range, a coordinate and a parenthesised expression.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>

#include "veltocore/grammar/parser.hpp"

namespace velto::core {
namespace {

double seconds_to_parse(const std::string& text, bool& parsed) {
    const auto start = std::chrono::steady_clock::now();
    const ParseResult result = parse(Rule::program, text);
    parsed = std::holds_alternative<ParseTree>(result);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Nesting, ParenthesesParseInLinearTime) {
    // Without the memo 30 levels take about 3^30 primary attempts: hours, not milliseconds.
    struct Case {
        std::string text;
        double limit_seconds;
    };
    const Case cases[] = {
        {"x = " + std::string(30, '(') + "1" + std::string(30, ')'), 0.1},
        {"x = " + std::string(30, '(') + "1, 2" + std::string(30, ')'), 0.1},
        {"x = f" + std::string(30, '(') + "1" + std::string(30, ')'), 0.1},
        {"x = " + std::string(150, '(') + "1" + std::string(150, ')'), 0.5},
    };
    for (const auto& c : cases) {
        bool parsed = false;
        EXPECT_LT(seconds_to_parse(c.text, parsed), c.limit_seconds) << c.text;
        EXPECT_TRUE(parsed) << c.text;
    }
}

TEST(Nesting, UnclosedParenthesesFailQuickly) {
    // The failing case explores every alternative at every level: still linear.
    bool parsed = true;
    const std::string text = "x = " + std::string(30, '(') + "1 +" + std::string(30, ')');
    EXPECT_LT(seconds_to_parse(text, parsed), 0.1);
    EXPECT_FALSE(parsed);
}

}  // namespace
}  // namespace velto::core
