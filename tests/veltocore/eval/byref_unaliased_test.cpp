// A BYREF parameter the body assigns is written back when the call ends, instead of aliased,
// while nothing could see the caller's variable before then: a body that runs no routine and
// never names that variable. Each program runs once on the tree walker alone (which always
// aliases) and once with the compiled code; globals and errors must agree.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class ByrefUnaliasedAgrees : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ByrefUnaliasedAgrees, WithTheTreeWalker) {
    expect_case_agrees(GetParam());
}

// A SUB summing a global array in a loop and counting into its BYREF parameters.
constexpr const char* kStats =
    "DIM V(20) AS FLOAT\nFOR K = 0 TO 19\n  V(K) = K MOD 7\nNEXT\n"
    "SUB STATS(BYREF TOTAL, BYREF BIG)\n  ACC = 0: BIG = 0\n  FOR N = 0 TO 19\n"
    "    ACC = ACC + V(N)\n    IF V(N) > 4 THEN BIG = BIG + 1\n  NEXT\n"
    "  TOTAL = TOTAL + ACC\nEND SUB\n";

std::string with_stats(const char* program) {
    return std::string(kStats) + program;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ByrefUnaliasedAgrees,
    ::testing::Values(
        CodeCase{"LoopWritesTheParameter",
                 with_stats("T = 0: B = 0\nFOR R = 1 TO 30\n  CALL STATS(T, B)\nNEXT\n")},
        // One variable for both parameters: the last one written back stays.
        CodeCase{"OneVariableTwice", with_stats("T = 1\nCALL STATS(T, T)\n")},
        // From inside a SUB, its local given.
        CodeCase{"CallersLocal",
                 with_stats("G = 0\nSUB OUTER()\n  L = 2: M = 0\n  CALL STATS(L, M)\n"
                            "  G = L * 100 + M\nEND SUB\nCALL OUTER()\n")},
        // The body reads the caller's variable by its own name: the alias shows the store.
        CodeCase{"BodyNamesTheVariable",
                 "SUB SETS(BYREF X)\n  X = 5\n  Y = B + 1\nEND SUB\nB = 1: Y = 0\nCALL SETS(B)\n"},
        // A FUNCTION the body calls reads it.
        CodeCase{"CalleeReadsTheVariable",
                 "FUNCTION SEEB()\n  SEEB = B\nEND FUNCTION\nSUB SETS(BYREF X)\n  X = 5\n"
                 "  Y = SEEB() + 1\nEND SUB\nB = 1: Y = 0\nCALL SETS(B)\n"},
        // An error after the store: the caller's variable holds it, as the alias leaves it.
        CodeCase{"ErrorAfterTheStore",
                 "SUB SETS(BYREF X)\n  FOR I = 1 TO 3\n    X = X + I\n  NEXT\n  Z = 1 / (X - X)\n"
                 "END SUB\nB = 1\nCALL SETS(B)\nAFTER = 1\n",
                 {},
                 true},
        // Texts through the parameter, and a cell given (a value, never written back).
        CodeCase{"TextsAndCells",
                 "SUB GROW(BYREF S)\n  FOR I = 1 TO 3\n    S = S + \"x\"\n  NEXT\nEND SUB\n"
                 "W = \"a\"\nCALL GROW(W)\nDIM C(2) AS STRING\nC(1) = \"b\"\nCALL GROW(C(1))\n"}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
