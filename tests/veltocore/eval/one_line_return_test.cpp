// A FUNCTION whose whole body is `RETURN expression` is worked out in place by its compiled
// callers, as one whose body is `NAME = expression` is, and so is either inside the tree
// walker's compiled arithmetic. Each program runs once on the tree walker
// alone and once with the compiled code: the variables, the errors and the statements counted
// must be the same (and the SUBs named must have had slot code made).
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class OneLineReturnAgrees : public ::testing::TestWithParam<CodeCase> {};

TEST_P(OneLineReturnAgrees, WithTheTreeWalker) {
    expect_case_agrees(GetParam());
}

class OneLineReturnInSlots : public ::testing::TestWithParam<CodeCase> {};

TEST_P(OneLineReturnInSlots, WithTheTreeWalker) {
    expect_slotted_agrees(GetParam());
}

constexpr const char* kFunctions =
    "FUNCTION HYP(A, B)\n  RETURN A * A + B * B\nEND FUNCTION\n"
    "FUNCTION HALF(A)\n  RETURN A / 2\nEND FUNCTION\n"
    "FUNCTION TWICEHYP(A)\n  RETURN HYP(A, A) * 2\nEND FUNCTION\n"
    "FUNCTION ODD(N)\n  RETURN N MOD 2\nEND FUNCTION\n";

// From loop code: Floats and Integers given (MOD's), one calling another, in a condition and in
// a WHILE's body; a zero divisor reported at the RETURN; a FUNCTION named like a global,
// which its RETURN leaves alone; a runaway loop meeting the budget at the same statement.
INSTANTIATE_TEST_SUITE_P(
    Programs, OneLineReturnAgrees,
    ::testing::Values(
        CodeCase{"FromLoops",
                 std::string(kFunctions) +
                     "T = 0\nN = 0\nFOR I = 1 TO 40\n  T = T + HYP(I MOD 10, 3) - HALF(I) + "
                     "TWICEHYP(I * 0.5)\n  IF ODD(I) THEN N = N + 1\nNEXT\nK = 0\nW = 0\nWHILE "
                     "K < 9\n  K = K + 1\n  W = W + HYP(K, K MOD 4)\nWEND\n"},
        CodeCase{"ZeroDivisor",
                 "FUNCTION INV(X)\n  RETURN 1 / X\nEND FUNCTION\nT = 0\nFOR I = 1 TO 9\n  T = T + "
                 "INV(I - 4)\nNEXT\nAFTER = 1\n",
                 {},
                 true},
        CodeCase{"NamedLikeAGlobal",
                 "FUNCTION SC(X)\n  RETURN X * 3\nEND FUNCTION\nSC = 7\nT = 0\nFOR I = 1 TO 5\n  "
                 "T = T + SC(I)\nNEXT\nFUNCTION SD(X)\n  SD = X * 3\nEND FUNCTION\nSD = 7\nU = "
                 "0\nFOR I = 1 TO 5\n  U = U + SD(I)\nNEXT\n"},
        CodeCase{"RunawayLoop",
                 std::string(kFunctions) + "T = 0\nDO\n  T = T + HYP(T MOD 7, 2)\nLOOP\n",
                 {},
                 true},
        // In the tree walker's arithmetic (a WHILE whose test calls one, a GOTO loop, the top
        // level): Floats and Integers given, either form of result; a result by name with a
        // global of its name (the store goes to the global); a zero divisor inside; a runaway
        // loop meeting the budget inside the FUNCTION at the same statement.
        CodeCase{"InTheWalkersArithmetic",
                 std::string(kFunctions) +
                     "FUNCTION SQN(X)\n  SQN = X * X\nEND FUNCTION\nJ = 0\nWHILE HYP(J, 1) < "
                     "50\n  J = J + 1\nWEND\nK = 0\nWHILE SQN(K) + HALF(K) < 30 AND ODD(K + 1) "
                     "< 2\n  K = K + 1\nWEND\nI = 0\nAGAIN:\nI = I + 1\nIF TWICEHYP(I) < 99 "
                     "THEN GOTO AGAIN\nM = HYP(7 MOD 4, 2) + SQN(5 MOD 3)\nG = SQN(3) - HALF(4)\n"},
        CodeCase{"ResultByNameWithAGlobal",
                 "FUNCTION SQN(X)\n  SQN = X * X\nEND FUNCTION\nSQN = 2\nA = SQN(3) + 1\nB = "
                 "SQN\n"},
        CodeCase{"ZeroDivisorInTheWalkersArithmetic",
                 "FUNCTION INV(X)\n  RETURN 1 / X\nEND FUNCTION\nJ = 3\nWHILE INV(J) < 5\n  J "
                 "= J - 1\nWEND\nAFTER = 1\n",
                 {},
                 true},
        CodeCase{"RunawayWhileTest",
                 std::string(kFunctions) + "J = 0\nWHILE HYP(J, 1) > 0\n  J = J + 1\nWEND\n",
                 {},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

// From a SUB's slot code: worked out in place, given the SUB's parameters and cells.
INSTANTIATE_TEST_SUITE_P(
    Programs, OneLineReturnInSlots,
    ::testing::Values(CodeCase{"FromASub",
                               std::string(kFunctions) +
                                   "DIM X(4) AS FLOAT\nSUB STEPX(I, D)\n  X(I) = X(I) + HYP(D, "
                                   "I) - HALF(X(I))\n  IF ODD(I) THEN X(I) = -X(I)\nEND "
                                   "SUB\nFOR K = 0 TO 3\n  CALL STEPX(K, K MOD 3)\n  CALL "
                                   "STEPX(K, 1.5)\nNEXT\nX1 = X(1)\nX2 = X(2)\nX3 = X(3)\n",
                               {"STEPX"}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
