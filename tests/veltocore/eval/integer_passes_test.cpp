// Integers in loop code's plain passes: comparisons of two Integers, Integer cells and
// variables. Each program runs once on the tree walker alone and once with the compiled code;
// the globals (with their kinds), the errors and their positions must be the same.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class IntegerPassesAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(IntegerPassesAgree, WithTheTreeWalker) {
    expect_case_agrees(GetParam());
}

// BIG is 2^62 as an Integer (a literal is a Float; MOD gives an Integer): BIG and BIG + ONE
// have one double.
constexpr const char* kBig = "ONE = 1 MOD 2\nBIG = ONE\nFOR I = 1 TO 62\n  BIG = BIG + BIG\nNEXT\n";

std::string with_big(const char* rest) {
    return std::string(kBig) + rest;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, IntegerPassesAgree,
    ::testing::Values(
        // A search of an Integer array for a MOD result, left by EXIT FOR in an IF block.
        CodeCase{"SearchLeftByExit",
                 "DIM K(50) AS INTEGER\nFOR I = 0 TO 49\n  K(I) = (I * 17) MOD 50\nNEXT\nT = 0\n"
                 "FOR Q = 0 TO 60\n  WANT = (Q * 7) MOD 53\n  FOUND = -1\n  FOR I = 0 TO 49\n"
                 "    IF K(I) = WANT THEN\n      FOUND = I\n      EXIT FOR\n    END IF\n  NEXT\n"
                 "  T = T + FOUND\nNEXT\n"},
        // Every comparison of two Integers past 2^53 whose doubles are equal, of cells and of
        // variables, beside ones below it: each is decided on the Integers.
        CodeCase{"ComparisonsPastTwoToThe53",
                 with_big("DIM A(4) AS INTEGER\nA(0) = BIG\nA(1) = BIG + ONE\nA(2) = BIG - ONE\n"
                          "A(3) = 5 MOD 9\nC = 0\nE = 0\nN = 0\nL = 0\nG = 0\nH = BIG + ONE\n"
                          "FOR I = 0 TO 3\n  FOR J = 0 TO 3\n    IF A(I) = A(J) THEN E = E + 1\n"
                          "    IF A(I) <> A(J) THEN N = N + 1\n    IF A(I) < A(J) THEN L = L + 1\n"
                          "    IF A(I) >= A(J) THEN G = G + 1\n    IF A(I) <= H THEN C = C + 1\n"
                          "    IF H > A(J) THEN C = C + 10\n  NEXT\nNEXT\n")},
        // A comparison's truth kept as a number, and comparisons joined by AND and OR.
        CodeCase{"ComparisonsKeptAndJoined",
                 with_big("DIM A(3) AS INTEGER\nA(0) = BIG\nA(1) = BIG + ONE\nA(2) = 4 MOD 7\n"
                          "S = 0\nFOR I = 0 TO 2\n  X = A(I)\n  FOR J = 0 TO 2\n"
                          "    S = S + (A(I) = A(J)) * 2 + (X < A(J))\n"
                          "    IF A(J) = X AND A(J) > A(2) OR A(J) < X THEN S = S + 100\n"
                          "  NEXT\nNEXT\n")},
        // Cells whose kind changes between and within runs: a Float equal to an Integer's
        // double, a text; then a zero divisor of MOD in a comparison, reported at its
        // statement.
        CodeCase{"KindsMetByComparisons",
                 "DIM A(4) AS INTEGER\nA(1) = 3 MOD 5\nA(2) = 3\nA(3) = 2.5\nW = 3 MOD 4\nC = 0\n"
                 "FOR R = 1 TO 2\n  FOR I = 0 TO 3\n    IF A(I) = W THEN C = C + 1\n"
                 "    IF W < A(I) THEN C = C + 10\n  NEXT\n  A(3) = 3 MOD 7\n  W = 2.5\nNEXT\n"
                 "A(2) = \"t\"\nFOR I = 0 TO 3\n  IF A(I) = W THEN C = C + 1\nNEXT\nW = 5 MOD 6\n"
                 "FOR I = 0 TO 3\n  IF A(1) = W MOD (2 - I) THEN C = C + 1\nNEXT\n",
                 {},
                 true},
        // The negation of a MOD result kept in a cell or a variable is the Integer's (0, not
        // a negative zero); taken on by a Float it is the walker's too.
        CodeCase{"NegatedWholeNumbers",
                 "DIM PV(12) AS FLOAT\nDIM Q(12) AS FLOAT\nS = 0\nFOR I = 0 TO 11\n"
                 "  PV(I) = -(I MOD 5)\n  N = -(I \\ 4)\n  Q(I) = 1.5 * -(I MOD 3)\n"
                 "  S = S + PV(I) + N\nNEXT\nP0 = PV(0)\nP5 = PV(5)\nP7 = PV(7)\nQ0 = Q(0)\n"
                 "Q3 = Q(3)\nQ4 = Q(4)\nI0 = 1 / (PV(0) + 1)\n"},
        // In a SUB: an Integer local compared with a caller's Integer and a global cell.
        CodeCase{"ComparisonsInARoutine",
                 "DIM K(10) AS INTEGER\nFOR I = 0 TO 9\n  K(I) = (I * 3) MOD 10\nNEXT\n"
                 "SUB FIND()\n  FOR I = 0 TO 9\n    IF K(I) = WANT THEN HITS = HITS + 1\n"
                 "    IF K(I) > LIMIT THEN OVER = OVER + 1\n  NEXT\nEND SUB\n"
                 "SUB OUTER()\n  WANT = 6 MOD 7\n  CALL FIND()\n  CALL FIND()\nEND SUB\n"
                 "HITS = 0\nOVER = 0\nLIMIT = 4 MOD 5\nCALL OUTER()\n"}));

}  // namespace
}  // namespace velto::core::test
