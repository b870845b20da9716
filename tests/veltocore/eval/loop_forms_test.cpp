// Loop bodies whose conditions and cells take Integers, ABS, EXIT and AND/OR in loop code. Each
// program runs once on the tree walker alone and once with the compiled forms: the variables
// (with their kinds) and the errors, with their positions and friendly texts, must be the same.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class LoopFormsAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(LoopFormsAgree, WithTheTreeWalker) {
    expect_case_agrees(GetParam());
}

// K(0) and K(1) past 2^53, K(2) the most negative Integer (doubled past 2^63), K(3) 1.
constexpr const char* kHugeCells =
    "DIM K(4) AS INTEGER\nW = 2 MOD 3\nK(0) = 1 MOD 3\nFOR I = 1 TO 62\n  K(0) = K(0) * W\nNEXT\n"
    "K(1) = K(0) + 1 MOD 3\nK(2) = K(0) * W\nK(3) = 1 MOD 3\n";

INSTANTIATE_TEST_SUITE_P(
    Abs, LoopFormsAgree,
    ::testing::Values(
        // Cells holding MOD's Integers, ABS of their differences compared, AND of two such.
        CodeCase{"AbsOfIntegerCellsInACondition",
                 "DIM CX(12) AS FLOAT\nDIM CY(12) AS INTEGER\nH = 0\nM = 0\nFOR F = 1 TO 4\n"
                 "  FOR K = 0 TO 11\n    CX(K) = (K * 37 + F * 3) MOD 20\n"
                 "    CY(K) = (K * 53 + F) MOD 15\n  NEXT\n  FOR I = 0 TO 10\n"
                 "    FOR J = I + 1 TO 11\n"
                 "      IF ABS(CX(I) - CX(J)) < 4 AND ABS(CY(I) - CY(J)) < 5 THEN H = H + 1\n"
                 "      IF ABS(CX(I) - CY(J)) >= 9 THEN M = M + ABS(CX(I) - CY(J)) ELSE M = M - 1\n"
                 "    NEXT\n  NEXT\nNEXT\n"},
        // ABS of a MOD's Integer is kept an Integer, as the walker keeps it; of a Float a Float.
        CodeCase{"AbsOfWholeNumbersKeepsTheirKind",
                 "T = 0\nX = 0\nY = 0\nFOR I = 1 TO 20\n  X = ABS((I - 10) MOD 7)\n"
                 "  Y = ABS(I * 0.5 - 4)\n  T = T + ABS(I \\ 3 - 4 MOD 3) + X\n"
                 "  IF ABS(-(I MOD 4)) = 2 THEN T = T + 100\nNEXT\n"},
        // Integers past 2^53 and the most negative one (which ABS leaves negative) give the
        // walker's answers.
        CodeCase{
            "AbsOfIntegersPastTheDoubles",
            std::string(kHugeCells) +
                "C = 0\nD = 0\nE = 0\nFOR I = 1 TO 5\n  IF ABS(K(0) - K(1)) < 2 THEN C = C + 1\n"
                "  IF ABS(K(2)) < 16 THEN D = D + 1\n"
                "  IF ABS(K(2) - K(3)) > 16 THEN E = E + 1\n"
                "  IF ABS(K(3) - K(2)) > 16 THEN E = E + 10\nNEXT\n"},
        // A text where a number was gives the statement to the walker; a zero divisor under
        // ABS is reported at its statement.
        CodeCase{
            "AbsOfATextGoesTheWalkersWay",
            "DIM A(5) AS FLOAT\nFOR I = 0 TO 4\n  A(I) = I MOD 3\nNEXT\nB = 1\nC = 0\n"
            "FOR I = 0 TO 4\n  IF I = 3 THEN B = \"X\"\n  IF ABS(A(I) - B) < 2 THEN C = C + 1\n"
            "NEXT\n"},
        CodeCase{"AbsOfAZeroDivisorReports",
                 "DIM A(5) AS FLOAT\nFOR I = 0 TO 4\n  A(I) = I MOD 3\nNEXT\nC = 0\n"
                 "FOR I = 0 TO 4\n  IF ABS(A(I) MOD (I - 3)) < 2 THEN C = C + 1\n"
                 "NEXT\nAFTER = 1\n",
                 {},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Exits, LoopFormsAgree,
    ::testing::Values(
        // A search left by EXIT FOR in an IF block: the variable keeps the value it left at,
        // the statements after the loop see it, the outer loop goes on.
        CodeCase{"ExitForLeavesASearch",
                 "DIM K(50) AS INTEGER\nFOR I = 0 TO 49\n  K(I) = (I * 17) MOD 50\nNEXT\nT = 0\n"
                 "N = 0\nFOR Q = 0 TO 60\n  WANT = Q MOD 53\n  FOUND = -1\n  FOR I = 0 TO 49\n"
                 "    N = N + 1\n    IF K(I) = WANT THEN\n      FOUND = I\n      EXIT FOR\n"
                 "    END IF\n  NEXT\n  T = T + FOUND + I\nNEXT\n"},
        // EXIT WHILE, an EXIT FOR in a single-line IF, and an EXIT DO from a FOR inside a DO.
        CodeCase{"ExitWhileAndExitDoFromAnInnerLoop",
                 "J = 0\nT = 0\nWHILE J < 100\n  J = J + 1\n  T = T + J\n  IF T > 200 THEN EXIT "
                 "WHILE\nWEND\nFOR I = 1 TO 10\n  T = T + I\n  IF I * I > 30 THEN EXIT FOR\nNEXT\n"
                 "M = 0\nDO\n  M = M + 1\n  FOR I = 1 TO 5\n    T = T + 1\n"
                 "    IF M * I = 12 THEN EXIT DO\n  NEXT\nLOOP\nAFTER = M\n"},
        // In a SUB: the loop over a caller's local and a global, left by EXIT FOR, and in a
        // recursion.
        CodeCase{"ExitForInRoutines",
                 "SUB FIND(W)\n  FOR I = 1 TO 100\n    HITS = HITS + 1\n"
                 "    IF I * I >= W THEN\n      AT = I\n      EXIT FOR\n    END IF\n  NEXT\n"
                 "END SUB\nFUNCTION DEPTH(N)\n  D = 0\n  FOR I = 1 TO 10\n    D = D + 1\n"
                 "    IF I = N THEN EXIT FOR\n  NEXT\n  IF N > 1 THEN D = D + DEPTH(N - 1)\n"
                 "  RETURN D\nEND FUNCTION\nSUB OUTER()\n  AT = 0\n  CALL FIND(50)\n"
                 "  SEEN = AT\nEND SUB\nHITS = 0\nSEEN = 0\nCALL OUTER()\nCALL FIND(2000)\n"
                 "R = DEPTH(6)\n"},
        // A text met before the EXIT, and a loop that never exits meeting the budget.
        CodeCase{"ExitAfterATextGoesTheWalkersWay",
                 "T = 0\nFOR I = 1 TO 10\n  IF I = 4 THEN T = \"X\"\n  IF I = 6 THEN EXIT FOR\n"
                 "NEXT\nAFTER = I\n"},
        CodeCase{"ExitNeverTakenMeetsTheBudget",
                 "J = 0\nWHILE 1\n  J = J + 1\n  IF J < 0 THEN EXIT WHILE\nWEND\nAFTER = 1\n",
                 {},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Integers, LoopFormsAgree,
    ::testing::Values(
        // Integer cells and Integer variables compared with each other in conditions.
        CodeCase{
            "IntegersCompared",
            "DIM K(20) AS INTEGER\nFOR I = 0 TO 19\n  K(I) = (I * 7) MOD 20\nNEXT\nC = 0\n"
            "D = 0\nFOR Q = 0 TO 25\n  W = Q MOD 20\n  FOR I = 0 TO 19\n"
            "    IF K(I) = W THEN C = C + I\n    IF K(I) < W AND K(I) <> K(19 - I) THEN D = D + 1\n"
            "  NEXT\nNEXT\n"},
        // Integers past 2^53 that share a double, and the most negative one, compare as
        // Integers.
        CodeCase{"IntegersPastTheDoublesCompared",
                 std::string(kHugeCells) +
                     "C = 0\nD = 0\nFOR I = 0 TO 3\n  IF K(0) = K(1) THEN C = C + 1\n"
                     "  IF K(I) >= K(1) THEN D = D + 1\n  IF K(2) < K(I) THEN D = D + 10\nNEXT\n"}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Conditions, LoopFormsAgree,
    ::testing::Values(
        // WHILE conditions of comparisons joined by AND and OR, over Floats and MOD's
        // Integers, each side changing in the body.
        CodeCase{
            "WhileAndOr",
            "T = 0\nFOR R = 1 TO 30\n  I = 0\n  A = R MOD 7\n  B = 0\n"
            "  WHILE I < 100 AND (A > 0 OR B < 50)\n    I = I + 1\n    B = B + 2\n"
            "    IF I MOD 9 = 0 THEN A = A - 1\n  WEND\n  T = T + I + B\nNEXT\n"
            "J = 0\nK = 10\nWHILE (J < 5 OR K > 8) AND J <> K AND 100 > J\n  J = J + 1\n"
            "  K = K - 0.5\nWEND\nN = 0\nDO\n  N = N + 1\nLOOP UNTIL N >= 20 OR N * 2 = 14 - 0\n"
            "M = 0\nDO WHILE M < 9 AND N > 0\n  M = M + 1\n  N = N - 1\nLOOP\n"},
        // More comparisons than the test takes, a test beside a FUNCTION run in place, and a
        // text in a variable of the test.
        CodeCase{"WhileAndOrOtherwise",
                 "FUNCTION TWICE(X)\n  TWICE = X * 2\nEND FUNCTION\nI = 0\nA = 0\n"
                 "WHILE I < 40 AND A < 500 AND I <> 33 AND A <> 7 AND I >= 0\n  I = I + 1\n"
                 "  A = A + 3\nWEND\nJ = 0\nB = 0\nWHILE J < 30 AND B < 900\n  J = J + 1\n"
                 "  B = B + TWICE(J)\nWEND\nK = 0\nC = 0\nWHILE K < 10 OR C > 0\n  K = K + 1\n"
                 "  IF K = 12 THEN C = \"X\"\nWEND\n"},
        // Passes back to back on a compound test meet the budget where the walker does.
        CodeCase{"WhileAndOrMeetsTheBudget",
                 "I = 0\nA = 1\nWHILE I >= 0 AND (A > 0 OR I < 5)\n  I = I + 1\nWEND\nAFTER = 1\n",
                 {},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

// Passes that go the per-statement way (a FUNCTION given a truth, which only the general
// numbers take), the loop's variable stepped after each: set by the body, STEPs down and in
// fractions, left by EXIT FOR and by a GOTO, an inner loop's start from the outer's passes, and a
// variable made by a pass (which moves the locals); each variable's last value is the walker's.
INSTANTIATE_TEST_SUITE_P(
    PerStatementPasses, LoopFormsAgree,
    ::testing::Values(CodeCase{
        "SteppedAfterEachPass",
        "FUNCTION ID(V)\n  RETURN V + 1\nEND FUNCTION\nT = 0\nN = 0\n"
        "FOR I = 1 TO 30\n  T = T + ID(I > 15)\n  IF I = 10 THEN I = 20\nNEXT\nAI = I\n"
        "FOR J = 10 TO 1 STEP -1.5\n  T = T + ID(J < 5) * J\nNEXT\nAJ = J\n"
        "FOR K = 1 TO 50\n  T = T + ID(K > 3)\n  IF K = 7 THEN EXIT FOR\nNEXT\nAK = K\n"
        "FOR L = 1 TO 3\n  FOR M = 1 TO 4\n    N = N + ID(M = L)\n  NEXT\nNEXT\nAL = L\n"
        "AM = M\nFOR P = 0.5 TO 3 STEP 0.5\n  T = T + ID(P > 1) * P\n  IF P = 2 THEN MADE = P\n"
        "NEXT\nAP = P\n"
        "FOR Q = 1 TO 100\n  T = T + ID(Q > 2)\n  IF Q = 5 THEN GOTO OUT\nNEXT\nOUT:\nZ = Q\n"}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
