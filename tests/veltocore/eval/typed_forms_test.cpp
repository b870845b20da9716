// Routines of IF and RETURN statements given Integers (MOD, `\`, INT and ABS results) run their
// stream over doubles with each value's kind followed. Each program runs once on the tree walker
// alone and once with frame code: the variables (typed), the errors and the statements counted
// must be the same.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

Outcome run_framed(const std::string& source, bool code, const std::vector<std::string>& routines) {
    return run_with(*parse_program(source), code, false, routines, &Callable::frame_code);
}

class TypedFormsAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(TypedFormsAgree, WithTheTreeWalker) {
    const CodeCase& c = GetParam();
    const Outcome reference = run_framed(c.program, false, c.compiled);
    const Outcome framed = run_framed(c.program, true, c.compiled);
    expect_agrees(framed, reference, c.errors, c.compiled);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, TypedFormsAgree,
    ::testing::Values(
        // An Integer parameter down a recursion, the base case returning it as it is: an
        // Integer result where the caller adds it to a Float, and where it is the whole result.
        CodeCase{"IntegerDownARecursion",
                 "FUNCTION WALK(N, X)\n  IF N = 0 THEN RETURN X\n  RETURN SQR(X + N) + WALK(N - "
                 "1, INT(X * 7) MOD 13)\nEND FUNCTION\nFUNCTION HALVES(X)\n  IF X < 3 THEN RETURN "
                 "X\n  RETURN HALVES(X \\ 2)\nEND FUNCTION\nA = WALK(16, 5 MOD 10)\nB = WALK(3, "
                 "2.5)\nC = HALVES(1000 MOD 1001)\nD = HALVES(1000)\nE = WALK(0, 7 MOD 9)\n",
                 {"WALK", "HALVES"}},
        // Whole arithmetic that would pass 2^53 and wraps as Integers do, beside + - * of an
        // Integer and a Float, which give Floats.
        CodeCase{"WholeArithmeticPastTheExactRange",
                 "FUNCTION SQUARES(N, B)\n  IF N = 0 THEN RETURN B\n  RETURN SQUARES(N - 1, B * "
                 "B)\nEND FUNCTION\nFUNCTION SUMS(N, B)\n  IF N = 0 THEN RETURN B - B \\ 3\n  "
                 "RETURN SUMS(N - 1, B + B)\nEND FUNCTION\nFUNCTION MIXED(N, B)\n  IF N = 0 THEN "
                 "RETURN B\n  RETURN MIXED(N - 1, B * 3 - B \\ 2)\nEND FUNCTION\nA = SQUARES(7, 3 "
                 "MOD 4)\nB = SUMS(70, 5 MOD 6)\nC = MIXED(5, 7 MOD 8)\nD = SQUARES(3, 3)\n",
                 {"SQUARES", "SUMS", "MIXED"}},
        // `\` and MOD of Integers and of Floats (truncated, out of range saturated), and a zero
        // divisor deep in a recursion: the error's text and position.
        CodeCase{"WholeDivisionsAndAZeroDivisor",
                 "FUNCTION R(N, X, Y)\n  IF N = 0 THEN RETURN X MOD Y + X \\ Y\n  RETURN R(N - 1, "
                 "X, Y - 1)\nEND FUNCTION\nFUNCTION Q(X, Y)\n  IF X > 0 THEN RETURN X MOD Y\n  "
                 "RETURN X \\ Y\nEND FUNCTION\nA = R(2, 17 MOD 20, 9 MOD 10)\nB = Q(-7.9, 2 MOD "
                 "3)\nC = Q(1000000000000000000000000000000, 7 MOD 8)\nD = "
                 "Q(-1000000000000000000000000000000, 7 MOD 8)\nE = R(3, 17 MOD 20, 3 MOD "
                 "10)\nAFTER = 1\n",
                 {"R", "Q"},
                 true},
        // Builtins given an Integer: SQR's Float, ABS's and INT's Integers; a FUNCTION and a
        // builtin of no number function given one, which take it as it is.
        CodeCase{"IntegersGivenToCalls",
                 "FUNCTION KIND(X)\n  IF X = 999 THEN RETURN 0\n  RETURN X\nEND FUNCTION\nFUNCTION "
                 "F(N, X)\n  IF N = 0 THEN "
                 "RETURN KIND(X)\n  IF N = 1 THEN RETURN ABS(X) + 0 * F(0, X)\n  IF N = 2 THEN "
                 "RETURN ABS(X)\n  IF N = 3 THEN RETURN INT(X / 2)\n  IF N = 4 THEN RETURN MIN(X, "
                 "3)\n  RETURN SQR(X)\nEND FUNCTION\nA = F(0, -9 MOD 7)\nB = F(1, -9 MOD 7)\nC = "
                 "F(2, -9 MOD 7)\nD = F(3, 9 MOD 10)\nE = F(4, 9 MOD 10)\nG = F(5, 9 MOD 10)\nH "
                 "= F(2, -2.5)\n",
                 {"F"}},
        // An Integer handed on to another FUNCTION of frame code, which returns it as it is.
        CodeCase{"AnIntegerHandedOn",
                 "FUNCTION KIND(X)\n  IF X = 999 THEN RETURN 0\n  RETURN X\nEND "
                 "FUNCTION\nFUNCTION F(N, X)\n  IF N = 0 THEN RETURN KIND(X)\n  IF N = 1 THEN "
                 "RETURN F(0, X)\n  RETURN SQR(X)\nEND FUNCTION\nA = F(0, -9 MOD 7)\nB = F(1, "
                 "-9 MOD 7)\nC = F(2, -9 MOD 7)\n",
                 {"F", "KIND"}},
        // The kinds change down the recursion (an Integer, then a Float, then an Integer), and
        // a result is an Integer at one level and a Float at another.
        CodeCase{"KindsChangingDownTheRecursion",
                 "FUNCTION F(N, X)\n  IF N = 0 THEN RETURN X\n  IF N MOD 2 = 0 THEN RETURN F(N - "
                 "1, X / 2)\n  RETURN F(N - 1, INT(X) MOD 1000) + 0\nEND FUNCTION\nFUNCTION G(N, "
                 "X)\n  IF N = 0 THEN RETURN X MOD 5\n  IF N = 1 THEN RETURN X\n  RETURN G(N - 1, "
                 "X) * 2\nEND FUNCTION\nA = F(9, 777 MOD 1000)\nB = F(8, 777 MOD 1000)\nC = G(4, "
                 "12 MOD 13)\nD = G(0, 12 MOD 13)\n",
                 {"F", "G"}},
        // Negations and NOT of Floats, of Integers in the typed forms, and of Integers past
        // 2^53 over numbers (the most negative one stays itself).
        CodeCase{"NegationsAndNot",
                 "FUNCTION SWING(N, X)\n  IF N = 0 THEN RETURN -X\n  RETURN SWING(N - 1, -X) - "
                 "1\nEND FUNCTION\nFUNCTION FLIP(N, X)\n  IF N = 0 THEN RETURN NOT X\n  IF N = 1 "
                 "THEN RETURN -(X MOD 7)\n  RETURN FLIP(N - 2, X)\nEND FUNCTION\nA = SWING(5, "
                 "2.5)\nB = SWING(5, 3 MOD 4)\nK = 9223372036854775807 \\ 1\nC = SWING(3, -K - "
                 "1)\nD = SWING(2, K)\nE = FLIP(4, 0 MOD 2)\nF = FLIP(4, 0.5)\nG = FLIP(3, 9 MOD "
                 "10)\nH = FLIP(3, -K - 1)\nI = SWING(0, 3 MOD 4)\n",
                 {"SWING", "FLIP"}},
        // A SELECT over an Integer parameter, and an Integer compared only.
        CodeCase{"IntegerSelectorAndComparisons",
                 "FUNCTION S(X, Y)\n  SELECT CASE X\n    CASE 1, 2\n      RETURN Y\n    CASE 3 TO "
                 "5\n      RETURN Y \\ 2\n    CASE IS > 9\n      RETURN S(X - 1, Y)\n  END "
                 "SELECT\n  IF X < Y THEN RETURN X MOD Y\n  RETURN Y\nEND FUNCTION\nA = S(1 MOD "
                 "2, 8 MOD 9)\nB = S(4 MOD 5, 8 MOD 9)\nC = S(12 MOD 13, 8 MOD 9)\nD = S(7 MOD "
                 "8, 9 MOD 10)\n",
                 {"S"}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

// Integers down a recursion deeper than the frame stack, which goes on on the native stack;
// at the bottom a callee reads the parameter by name, which binds every call's scope. (Not
// compared with the tree walker, whose depth depends on the build's native frames.)
TEST(TypedForms, IntegersDeeperThanTheFrameStack) {
    const Outcome result = run_framed(
        "FUNCTION PEEK()\n  IF K < 0 THEN RETURN 0\n  RETURN K\nEND FUNCTION\nFUNCTION DOWN(N, "
        "K)\n  IF N = 0 THEN RETURN PEEK()\n  RETURN DOWN(N - 1, K MOD 1000)\nEND "
        "FUNCTION\nFUNCTION COUNT(N, K)\n  IF N = 0 THEN RETURN K\n  RETURN COUNT(N - 1, K + "
        "5 \\ 5)\nEND FUNCTION\nA = DOWN(2100, 7 MOD 8)\nB = COUNT(2100, 0 MOD 2)\n",
        true, {"PEEK", "DOWN", "COUNT"});
    EXPECT_TRUE(result.errors.empty()) << result.errors[0];
    EXPECT_EQ(result.compiled, (std::vector<std::string>{"PEEK", "DOWN", "COUNT"}));
    for (const char* expected : {"A = INTEGER 7", "B = INTEGER 2100"})
        EXPECT_EQ(std::count(result.variables.begin(), result.variables.end(), expected), 1)
            << expected << " in " << ::testing::PrintToString(result.variables);
}

}  // namespace
}  // namespace velto::core::test
