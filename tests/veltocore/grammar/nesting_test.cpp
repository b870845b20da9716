// Nesting costs linear work in every expression family and in blocks. A nested construct that
// two alternatives try at the same place (a "(" as a range, a coordinate and a parenthesised
// expression; a shader "(" as a swizzle base and a plain term) would otherwise be parsed again
// by each, doubling the work with every level. The work is counted, not timed: rule calls and
// pairs written at depths n, 2n and 4n must grow by the same amount from one step to the next.
// Each case nests one bracket or block per level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "pair_tree.hpp"
#include "veltocore/grammar/parse_options.hpp"

namespace velto::core {
namespace {

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct NestedCase {
    const char* family;
    const char* name;
    std::function<std::string(int)> text;  // the program at a nesting depth
    bool parses;
};

std::string in_shader(const std::string& expression) {
    return "SHADER \"s\"\nWHEN DRAWING\nSET COLOR = " + expression + "\nEND WHEN\nEND SHADER\n";
}

std::string in_behavior(const std::string& command) {
    return "BEHAVIOR \"b\"\n" + command + "\nEND BEHAVIOR\n";
}

std::string parens(int n, std::string_view inner) {
    return repeat("(", n) + std::string(inner) + repeat(")", n);
}

const std::vector<NestedCase>& nested_cases() {
    static const std::vector<NestedCase> cases = {
        {"core", "parentheses", [](int n) { return "x = " + parens(n, "1"); }, true},
        {"core", "coordinates", [](int n) { return "x = " + parens(n, "1, 2"); }, true},
        {"core", "ranges",
         [](int n) { return "x = " + repeat("(1, 2) - (", n) + "3, 4" + repeat(")", n); }, true},
        {"core", "subscripts", [](int n) { return "x = f" + parens(n, "1"); }, true},
        {"core", "calls", [](int n) { return "x = " + repeat("f(", n) + "1" + repeat(")", n); },
         true},
        {"core", "arrays", [](int n) { return "x = " + repeat("[", n) + "1" + repeat("]", n); },
         true},
        {"core", "objects", [](int n) { return "x = " + repeat("{a: ", n) + "1" + repeat("}", n); },
         true},
        {"core", "negations",
         [](int n) { return "x = " + repeat("-(NOT ", n) + "1" + repeat(")", n); }, true},
        {"core", "operands",
         [](int n) { return "x = " + repeat("(1 + ", n) + "1" + repeat(")", n); }, true},
        {"core", "unclosed", [](int n) { return "x = " + repeat("(", n) + "1 +" + repeat(")", n); },
         false},
        {"core", "condition", [](int n) { return "IF " + parens(n, "a") + " THEN PRINT 1"; }, true},
        {"graphics", "circle", [](int n) { return "CIRCLE " + parens(n, "1") + ", 2"; }, true},
        {"graphics", "modifier",
         [](int n) { return "PUTIMAGE a, b, ALPHA(" + parens(n, "0.5") + ")"; }, true},
        {"graphics", "sprite",
         [](int n) { return "SET SPRITE 1 LOCATION(" + parens(n, "1") + ", 2)"; }, true},
        {"graphics", "unclosed", [](int n) { return "LINE " + repeat("(", n) + "1, 2"; }, false},
        {"shader", "parentheses", [](int n) { return in_shader(parens(n, "x")); }, true},
        {"shader", "swizzles",
         [](int n) { return in_shader(repeat("(", n) + "uv" + repeat(").x", n)); }, true},
        {"shader", "calls",
         [](int n) { return in_shader(repeat("sin(", n) + "x" + repeat(")", n)); }, true},
        {"shader", "operands",
         [](int n) { return in_shader(repeat("-(1 + ", n) + "x" + repeat(")", n)); }, true},
        {"shader", "unclosed", [](int n) { return in_shader(repeat("(", n) + "x +"); }, false},
        {"behaviour", "move", [](int n) { return in_behavior("BMOVE " + parens(n, "1") + ", 2"); },
         true},
        {"behaviour", "variance",
         [](int n) { return in_behavior("BMOVE 1 VARIANCE(" + parens(n, "1") + ", 2), 3"); }, true},
        {"behaviour", "frames",
         [](int n) { return in_behavior("ANIMATE 1, " + parens(n, "1") + " TO 2 FRAMERATE 3"); },
         true},
        {"behaviour", "pattern",
         [](int n) { return "PATTERN \"p\"\nWAITFOR " + parens(n, "1") + "\nEND PATTERN\n"; },
         true},
        {"behaviour", "unclosed",
         [](int n) { return in_behavior("BMOVE " + repeat("(", n) + "1, 2"); }, false},
        {"blocks", "if", [](int n) { return repeat("IF a THEN\n", n) + repeat("END IF\n", n); },
         true},
        {"blocks", "error inside",
         [](int n) { return repeat("WHILE a\n", n) + "x = = 1\n" + repeat("WEND\n", n); }, false},
    };
    return cases;
}

// A parse far beyond linear work stops at the budget and fails, instead of running for hours.
ParseStats stats_of(const std::string& text, bool& parsed) {
    ParseStats stats;
    const ParseResult result = parse_with_options(
        Rule::program, text,
        {.memo = true, .fast_fail = true, .stats = &stats, .rule_call_budget = 1000 * text.size()});
    parsed = std::holds_alternative<ParseTree>(result);
    if (const auto* error = std::get_if<ParseError>(&result)) {
        EXPECT_NE(error->message, "work budget exceeded") << text.substr(0, 60);
    }
    return stats;
}

TEST(Nesting, WorkGrowsLinearlyWithTheDepthInEveryFamily) {
    // Doubling work per level shows at once; quadratic work would grow the steps fourfold.
    constexpr int kDepth = 100;
    for (const NestedCase& c : nested_cases()) {
        SCOPED_TRACE(std::string(c.family) + " " + c.name);
        std::vector<ParseStats> at;
        for (int depth : {kDepth, 2 * kDepth, 4 * kDepth}) {
            bool parsed = false;
            at.push_back(stats_of(c.text(depth), parsed));
            EXPECT_EQ(parsed, c.parses) << "depth " << depth;
        }
        const auto steps_grow_alike = [](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
            // From depth n to 2n and from 2n to 4n: the second step adds twice the first.
            return c - b <= 2 * (b - a) + 2 * (b - a) / 10;
        };
        EXPECT_TRUE(steps_grow_alike(at[0].rule_calls, at[1].rule_calls, at[2].rule_calls))
            << at[0].rule_calls << " " << at[1].rule_calls << " " << at[2].rule_calls;
        EXPECT_TRUE(steps_grow_alike(at[0].pairs_written, at[1].pairs_written, at[2].pairs_written))
            << at[0].pairs_written << " " << at[1].pairs_written << " " << at[2].pairs_written;
    }
}

TEST(Nesting, MemoisedParseGivesThePlainParsesTreesAndErrors) {
    // At a depth the plain backtracking parse still manages, the memo, including subtrees it
    // hands out by reference, changes nothing.
    for (const NestedCase& c : nested_cases()) {
        SCOPED_TRACE(std::string(c.family) + " " + c.name);
        for (int depth : {1, 2, 5}) {
            const std::string text = c.text(depth);
            const auto outcome = [&](const ParseOptions& options) {
                const ParseResult result = parse_with_options(Rule::program, text, options);
                if (const auto* error = std::get_if<ParseError>(&result)) return error->display();
                return testing::compact_tree(std::get<ParseTree>(result),
                                             testing::TreeStyle{{}, {}, true});
            };
            EXPECT_EQ(outcome({}), outcome({.memo = false, .fast_fail = false})) << text;
        }
    }
}

TEST(Nesting, AThousandLevelsOfEveryFamilyParse) {
    for (const NestedCase& c : nested_cases()) {
        if (!c.parses) continue;
        bool parsed = false;
        (void)stats_of(c.text(1000), parsed);
        EXPECT_TRUE(parsed) << c.family << " " << c.name;
    }
}

}  // namespace
}  // namespace velto::core
