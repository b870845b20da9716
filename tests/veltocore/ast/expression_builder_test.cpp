// Expressions: precedence and associativity, literals, postfix chains and name casing.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tree_fixture.hpp"

namespace velto::ast {
namespace {

using testing::expression;

struct Case {
    std::string_view source;
    std::string_view tree;
};

// Takes a pointer range so that tables of different lengths can share one loop. The source text is
// added to each failure, since the rows share one check.
void expect_all(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        EXPECT_EQ(expression(c->source), c->tree) << c->source;
    }
}

// Equal precedence folds left: "10 - 4 - 3" is 3, where folding right would give 9. Unary minus
// binds tighter than "*" but looser than a member access, so "-a.b" negates A.b. NOT binds looser
// than "=" and tighter than AND, so "NOT a = b" negates the whole comparison.
TEST(ExpressionBuilder, OperatorsNestByPrecedenceAndFoldLeft) {
    const Case cases[] = {
        {"1 + 2 * 3", "(1 + (2 * 3))"},
        {"10 - 4 - 3", "((10 - 4) - 3)"},
        {"8 / 4 * 2", "((8 / 4) * 2)"},
        {"a OR b AND c", "(A OR (B AND C))"},
        {"a AND b OR c", "((A AND B) OR C)"},
        {"NOT a = b", "(NOT (A = B))"},
        {"NOT NOT x", "(NOT (NOT X))"},
        {"NOT a AND b", "((NOT A) AND B)"},
        {"-2 * 3", "((-2) * 3)"},
        {"2 * -3", "(2 * (-3))"},
        {"2 - -3", "(2 - (-3))"},
        {"- - x", "(-(-X))"},
        {"-a.b", "(-A.b)"},
        {"7 mod 2", "(7 MOD 2)"},
        {"7 MoD 2", "(7 MOD 2)"},
        {"7 \\ 2", "(7 \\ 2)"},
        {"(1 + 2) * 3", "((1 + 2) * 3)"},
        {"a <> b", "(A <> B)"},
        {"a <= b + 1", "(A <= (B + 1))"},
        {"a >= b", "(A >= B)"},
        {"a < b", "(A < B)"},
        {"a > b", "(A > B)"},
        {"a = b", "(A = B)"},
    };
    expect_all(std::begin(cases), std::end(cases));
}

// TRUE and FALSE become the numbers 1 and 0. Two points joined by "-" form one region, while "(1,
// 2) - 3" is an ordinary subtraction. In an object, a bare key is upper-cased and a quoted one
// keeps its case.
TEST(ExpressionBuilder, LiteralsKeepTheirValueAndText) {
    const Case cases[] = {
        {"007", "7"},
        {"1.50", "1.5"},
        {".5", "0.5"},
        {"TRUE", "1"},
        {"True", "1"},
        {"false", "0"},
        {"\"a\"\"b\"", "\"a\"\"b\""},  // one quote inside, printed doubled
        {"\"back\\slash\"", "\"back\\slash\""},
        {"\"\"", "\"\""},
        {"(1, 2)-(3, 4)", "(1, 2)-(3, 4)"},
        {"(1, 2) - 3", "((1, 2) - 3)"},
        {"(1, 2, 3)", "(1, 2, 3)"},
        {"((1, 2))", "(1, 2)"},
        {"mutation((0, 0), (5, 5))", "mutation((0, 0), (5, 5))"},
        {"{a: 1, \"b\": 2}", "{\"A\": 1, \"b\": 2}"},
        {"{}", "{}"},
        {"[1, \"two\", [3]]", "[1, \"two\", [3]]"},
        {"[]", "[]"},
    };
    expect_all(std::begin(cases), std::end(cases));
    // Beyond the float range the nearest value is infinity, far below it zero.
    EXPECT_EQ(expression(std::string(400, '9')), "inf");
    // This is ten to the power of -401, far below the smallest positive double, so it rounds to
    // zero and is not refused.
    EXPECT_EQ(expression("0." + std::string(400, '0') + "1"), "0");
    // The digits beyond what a double can hold do not change the nearest value, which is the same
    // double as 0.1, and it prints in its short form.
    EXPECT_EQ(expression("0.1000000000000000055511151231257827"), "0.1");
}

// Only the first name of a chain is upper-cased: "a.b.c" gives A.b.c.
TEST(ExpressionBuilder, NamesAreUpperCasedButMembersKeepTheirCase) {
    const Case cases[] = {
        {"score", "SCORE"}, {"name$", "NAME$"}, {"p.Name", "P.Name"},
        {"a.b.c", "A.b.c"}, {"&p", "&P"},
    };
    expect_all(std::begin(cases), std::end(cases));
}

// The printer writes a call with round brackets and a subscript with square ones. The first list
// after a plain name is a call, even if the name is really an array, because the syntax cannot
// tell the two apart. Anything else on the left gives a subscript: "grid(1)(2)" calls GRID with 1,
// then indexes the result with 2.
TEST(ExpressionBuilder, ArgumentListsAfterANameCallAndOtherwiseSubscript) {
    const Case cases[] = {
        {"f()", "F()"},
        {"f (1, 2)", "F(1, 2)"},
        {"grid(1)(2)", "GRID(1)[2]"},
        {"f(1).x", "F(1).x"},
        {"obj.method(3)", "OBJ.method[3]"},
        {"(fn)(1)", "FN(1)"},  // the parentheses leave no node of their own
        {"&handler(1)", "&HANDLER[1]"},
        {"[1, 2](0)", "[1, 2][0]"},
    };
    expect_all(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace velto::ast
