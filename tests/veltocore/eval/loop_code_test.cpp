// WHILE and DO bodies that run from register code. Each program runs once on the tree walker
// alone and once with register code: the variables and the errors, with their positions and
// friendly texts, must be the same.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class LoopCodeAgrees : public ::testing::TestWithParam<CodeCase> {};

TEST_P(LoopCodeAgrees, WithTheTreeWalker) {
    const CodeCase& c = GetParam();
    expect_case_agrees(c);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LoopCodeAgrees,
    ::testing::Values(
        CodeCase{
            "WhileOverNumbers",
            "J = 0\nT = 0\nA = 0\nFOR R = 1 TO 3\n  J = 0\n  WHILE J < 20 AND T < 1000000\n"
            "    J = J + 1\n    T = T + J * R\n    IF J > 15 THEN A = A + 0.5 ELSE A = A - 0.25\n"
            "  WEND\nNEXT\n"},
        CodeCase{"DoLoopsOfEveryTest",
                 "J = 0\nT = 0\nDO\n  J = J + 1\n  T = T + J\nLOOP UNTIL J >= 10\nK = 0\nDO WHILE "
                 "K < 7\n"
                 "  K = K + 2\n  T = T - K\nLOOP\nDO UNTIL K > 20\n  K = K * 2\n  T = T + 1\nLOOP\n"
                 "M = 0\nDO\n  M = M + 3\n  T = T + M\nLOOP WHILE M < 30\n"},
        // In a SUB: its own local, a caller's local and a global, found as the walker finds them.
        CodeCase{
            "DynamicScoping",
            "SUB INNER()\n  I = 0\n  WHILE I < 5\n    I = I + 1\n    Q = Q + I\n    G = G + 1\n"
            "  WEND\nEND SUB\nSUB OUTER()\n  Q = 100\n  CALL INNER()\n  RESULT = Q\nEND SUB\n"
            "G = 0\nRESULT = 0\nCALL OUTER()\nQG = Q\n"},
        // A variable that comes to hold a text: that statement the walker's way.
        CodeCase{"TextWhereANumberWas",
                 "J = 0\nT = 0\nWHILE J < 6\n  J = J + 1\n  T = T + J\n  IF J = 3 THEN T = "
                 "\"7\"\nWEND\n"},
        // Errors at their statements: a division by zero in the body, and in the test after
        // plain passes (the position is the last statement of the pass).
        CodeCase{
            "DivisionByZeroInTheBody",
            "J = 0\nD = 3\nX = 0\nWHILE J < 6\n  J = J + 1\n  D = D - 1\n  X = X + 6 / D\nWEND\n"
            "AFTER = 1\n",
            {},
            true},
        CodeCase{"DivisionByZeroInTheTest",
                 "J = 0\nD = 4\nWHILE 10 / D > 1\n  J = J + 1\n  D = D - 1\nWEND\nAFTER = 1\n",
                 {},
                 true},
        // A loop without a yield meets the budget at the same statement with the same count.
        CodeCase{"RunawayLoopMeetsTheBudget",
                 "J = 0\nT = 0\nWHILE 1\n  J = J + 1\n  T = T + 2\nWEND\nAFTER = 1\n",
                 {},
                 true},
        // Tests that run something (a FUNCTION here), and bodies writing variables not made
        // yet, run on the walker.
        CodeCase{"TestWithACallAndNewVariables",
                 "FUNCTION LIMIT(X)\n  Y = X * 2\n  RETURN Y\nEND FUNCTION\nJ = 0\nT = 0\n"
                 "WHILE J < LIMIT(4)\n  J = J + 1\n  T = T + J\nWEND\nDO\n  FRESH = J * 2\n"
                 "  J = J - 1\nLOOP UNTIL J <= 0\n"},
        // A condition of a variable against a number or another variable is looked at between
        // plain passes: passes run back to back up to the budget, a variable that stops being
        // a Float gives the condition back to the walker, and either side may change.
        CodeCase{"WhileTestMeetsTheBudget",
                 "J = 0\nT = 0\nWHILE J < 1000000\n  J = J + 1\n  T = T + 2\nWEND\nAFTER = 1\n",
                 {},
                 true},
        CodeCase{"WhileTestsOfEveryKind",
                 "K = 7 MOD 4\nJ = 0\nN = 30\nT = 0\nWHILE J < N\n  J = J + 1\n  N = N - 0.5\n"
                 "  T = T + J\nWEND\nWHILE J <> 3\n  J = J - 1\n  IF J = 10 THEN J = K\nWEND\n"
                 "WHILE J >= 100\n  J = J + 1\nWEND\nL = 0\nWHILE J <= 9\n  J = J + 2\n"
                 "  L = L + J\nWEND\nM = 0.5\nC = 0\nWHILE M <> 20\n  M = (M + 7) MOD 31\n"
                 "  C = C + 1\nWEND\n"},
        CodeCase{"WhileTestInACallersScope",
                 "SUB INNER()\n  WHILE Q > 0\n    Q = Q - 1\n    G = G + Q\n  WEND\nEND SUB\n"
                 "SUB OUTER()\n  Q = 6\n  CALL INNER()\n  R = Q\nEND SUB\nG = 0\nQ = 50\nR = 0\n"
                 "CALL OUTER()\n"},
        // Inside a recursion, each call's loop over its own locals.
        CodeCase{
            "Recursion",
            "FUNCTION SUMTO(N)\n  S = 0\n  K = 0\n  WHILE K < N\n    K = K + 1\n    S = S + K\n"
            "  WEND\n  IF N > 1 THEN S = S + SUMTO(N - 1)\n  RETURN S\nEND FUNCTION\n"
            "R = SUMTO(8)\n"}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
