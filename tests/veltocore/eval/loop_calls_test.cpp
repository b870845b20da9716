// Loop bodies that call one-line FUNCTIONs, whose expressions the loop code computes in place.
// Each program runs once on the tree walker alone and once with the compiled code: the
// variables and the errors, with their positions and friendly texts, must be the same.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class LoopCallsAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(LoopCallsAgree, WithTheTreeWalker) {
    const CodeCase& c = GetParam();
    expect_case_agrees(c);
}

// The FUNCTIONs most cases call.
constexpr const char* kFunctions =
    "FUNCTION HYP(A, B)\n  HYP = A * A + B * B\nEND FUNCTION\n"
    "FUNCTION MIDDLE(A, B)\n  MIDDLE = (A + B) / 2\nEND FUNCTION\n"
    "FUNCTION ID(A)\n  ID = A\nEND FUNCTION\n"
    "FUNCTION NEG(A)\n  NEG = -A\nEND FUNCTION\n"
    "FUNCTION SEVEN()\n  SEVEN = 7\nEND FUNCTION\n";

CodeCase with_functions(std::string name, const std::string& program, bool errors = false) {
    return CodeCase{std::move(name), kFunctions + program, {}, errors};
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LoopCallsAgree,
    ::testing::Values(
        // Integers (MOD) and Floats as arguments, results kept as each kind, nested calls,
        // calls in conditions and in cells' indices, and a member updated through a call.
        with_functions(
            "NumbersOfEveryKind",
            "DIM C(20) AS FLOAT\nP = {x: 1, v: 2}\nT = 0\nW = 0\nK = 0\nFOR I = 1 TO 40\n"
            "  T = T + HYP(I MOD 10, 3) - MIDDLE(I, 2)\n"
            "  W = ID(I MOD 7) + NEG(I \\ 3) + SEVEN() + ID(ID(I) * 2)\n"
            "  K = HYP(I MOD 4, I MOD 5)\n"
            "  IF HYP(I, 1) > 500 THEN T = T + 0.5\n"
            "  C(ID(I MOD 20)) = MIDDLE(C(I MOD 20), I)\n"
            "  P.x = MIDDLE(P.x, P.v)\nNEXT\nPX = P.x\nC5 = C(5)\n"),
        // + - * of two whole numbers (of MOD and \\) keep an Integer, exact only below 2^53:
        // past it, that statement the general way.
        CodeCase{"WholeNumbersOfWholeNumbers",
                 "FUNCTION SQ(X)\n  SQ = X * X\nEND FUNCTION\nN = 4503599627370497\nW = 0\n"
                 "K = 0\nC = 0\nS = 0\nFOR I = 1 TO 8\n  W = (N \\ 1) * (I MOD 4)\n"
                 "  K = (I MOD 5) * (I MOD 3) + (I MOD 7) - (I \\ 2)\n"
                 "  IF (I MOD 4) * (N \\ 1) > N + 1 THEN C = C + 1\n"
                 "  S = S + SQ(I MOD 6) + SQ(N \\ 1048576)\nNEXT\n",
                 {}},
        // A text where a number was: that pass's statement the walker's way, the next ones
        // back on the code.
        with_functions(
            "TextArgument",
            "V = 0\nR = 0\nS = \"\"\nFOR I = 1 TO 6\n  V = I\n  IF I = 3 THEN V = \"ab\"\n"
            "  R = MIDDLE(V, V)\nNEXT\n"),
        with_functions("TextResultConcatenates",
                       "V = 0\nR = 0\nFOR I = 1 TO 6\n  V = I\n  IF I = 3 THEN V = \"ab\"\n"
                       "  R = ID(V) + ID(V)\n  IF I = 3 THEN R = 0\nNEXT\n"),
        // A zero divisor inside the FUNCTION: reported there, at the pass it comes up.
        CodeCase{"DivisionByZeroInTheFunction",
                 "FUNCTION RATIO(A, B)\n  RATIO = A / B\nEND FUNCTION\nT = 0\n"
                 "FOR I = 1 TO 9\n  T = T + RATIO(10, 5 - I)\nNEXT\nAFTER = 1\n",
                 {},
                 true},
        // The result's name is a global, or a caller's local: the call's store writes that
        // variable, and the call's result is what it holds.
        with_functions("ResultNameIsAGlobal",
                       "HYP = 5\nT = 0\nFOR I = 1 TO 5\n  T = T + HYP(I, 2)\nNEXT\nH = HYP\n"),
        with_functions("ResultNameIsACallersLocal",
                       "SUB RUN()\n  MIDDLE = 1\n  FOR I = 1 TO 5\n    T = T + MIDDLE(I, 4)\n"
                       "  NEXT\n  M = MIDDLE\nEND SUB\nT = 0\nM = 0\nCALL RUN()\n"),
        // A parameter named like a caller's variable reads the argument, not the variable.
        with_functions("ParameterNamedLikeAVariable",
                       "A = 100\nB = 200\nT = 0\nFOR I = 1 TO 5\n  T = T + HYP(B, A) + ID(I)\n"
                       "NEXT\n"),
        // The wrong number of arguments is reported as the call reports it.
        with_functions("WrongArgumentCount", "T = 0\nFOR I = 1 TO 3\n  T = T + HYP(I)\nNEXT\n",
                       true),
        // Inside a recursion, the loop over each call's own locals.
        CodeCase{"Recursion",
                 "FUNCTION SQ(X)\n  SQ = X * X\nEND FUNCTION\n"
                 "FUNCTION SUMSQ(N)\n  S = 0\n  FOR K = 1 TO N\n    S = S + SQ(K)\n  NEXT\n"
                 "  IF N > 1 THEN S = S + SUMSQ(N - 1)\n  RETURN S\nEND FUNCTION\n"
                 "R = SUMSQ(9)\n",
                 {}},
        // A loop without a yield meets the budget at the same statement with the same count:
        // the FUNCTION's statements count as the calls count them.
        with_functions("RunawayLoopMeetsTheBudget",
                       "T = 0\nFOR I = 1 TO 1000000\n  T = T + HYP(I MOD 3, 1) + MIDDLE(I, 1)\n"
                       "NEXT\nAFTER = 1\n",
                       true),
        with_functions("RunawayLoopWithAnIf",
                       "T = 0\nFOR I = 1 TO 1000000\n  IF ID(I) > 2 THEN T = T + SEVEN()\n"
                       "NEXT\nAFTER = 1\n",
                       true),
        // CALLs of SUBs over their parameters: BYREF ones given a variable written back (an
        // Integer given a Float), given a literal or the same variable twice, BYVAL ones left
        // alone, the loop's own variable passed BYREF.
        CodeCase{"SubCalls",
                 "SUB BUMP(X, BYVAL D)\n  X = X + D\n  D = 0\nEND SUB\n"
                 "SUB CLAMP(X, BYVAL LO, BYVAL HI)\n  IF X < LO THEN X = LO\n"
                 "  IF X > HI THEN X = HI\nEND SUB\n"
                 "SUB PAIR(A, B)\n  A = A + 1\n  B = B * 2\nEND SUB\n"
                 "T = 0\nV = 0\nW = 3\nD = 5\nQ = 0\n"
                 "FOR I = 1 TO 30\n  V = I MOD 100\n  CALL BUMP(V, 7)\n  CALL CLAMP(V, 10, 20)\n"
                 "  CALL BUMP(W, D)\n  CALL PAIR(V, V)\n  CALL PAIR(Q, 4)\n  T = T + V\nNEXT\n"
                 "FOR J = 1 TO 20\n  CALL BUMP(J, 1)\n  T = T + J\nNEXT\n"
                 "SUB WHOLE(X)\n  X = X MOD 1000\nEND SUB\nFOR K = 1 TO 20\n  T = K + T\n"
                 "  CALL WHOLE(K)\nNEXT\n",
                 {}},
        // A text in a variable given, a zero divisor in the SUB, and a runaway loop meeting the
        // budget inside a call.
        CodeCase{"SubCallGivenAText",
                 "SUB BUMP(X, BYVAL D)\n  X = X + D\nEND SUB\nV = 0\nFOR I = 1 TO 6\n"
                 "  V = I\n  IF I = 3 THEN V = \"ab\"\n  CALL BUMP(V, 1)\n  IF I = 3 THEN V = 0\n"
                 "NEXT\n",
                 {}},
        CodeCase{"DivisionByZeroInASub",
                 "SUB SHARE(X, BYVAL N)\n  X = X / N\nEND SUB\nV = 100\nFOR I = 1 TO 9\n"
                 "  CALL SHARE(V, 4 - I)\nNEXT\nAFTER = 1\n",
                 {},
                 true},
        CodeCase{"DivisionByZeroOfALiteral",
                 "SUB SHARE(X, BYVAL N)\n  X = X / N\nEND SUB\nV = 100\nZ = 2\n"
                 "FOR I = 1 TO 9\n  Z = Z - 1\n  CALL SHARE(V, 0)\nNEXT\nAFTER = 1\n",
                 {},
                 true},
        CodeCase{"RunawayLoopOfCalls",
                 "SUB CLAMP(X, BYVAL LO, BYVAL HI)\n  IF X < LO THEN X = LO\n"
                 "  IF X > HI THEN X = HI\nEND SUB\nV = 0\nFOR I = 1 TO 1000000\n"
                 "  V = I MOD 50\n  CALL CLAMP(V, 10, 40)\nNEXT\nAFTER = 1\n",
                 {},
                 true},
        // A SUB that assigns its own name while a global of the name exists writes that
        // global; a caller's local passed BYREF is the one written back.
        CodeCase{"SubNamedLikeAGlobal",
                 "SUB TOTAL(X)\n  TOTAL = X * 2\n  X = X + 1\nEND SUB\nTOTAL = 1\nV = 0\n"
                 "FOR I = 1 TO 5\n  CALL TOTAL(V)\nNEXT\n",
                 {}},
        CodeCase{"CallersLocalPassedByRef",
                 "SUB BUMP(X, BYVAL D)\n  X = X + D\nEND SUB\nSUB RUN()\n  V = 1\n"
                 "  FOR I = 1 TO 5\n    CALL BUMP(V, I)\n  NEXT\n  R = V\nEND SUB\nV = 100\n"
                 "R = 0\nCALL RUN()\n",
                 {}},
        // A later definition of the name: the code made for the first one is not used.
        CodeCase{"Redefined",
                 "FUNCTION F(X)\n  F = X + 1\nEND FUNCTION\nSUB RUN()\n  FOR I = 1 TO 4\n"
                 "    T = T + F(I)\n  NEXT\nEND SUB\nT = 0\nCALL RUN()\nA = T\n"
                 "FUNCTION F(X)\n  F = X * 10\nEND FUNCTION\nCALL RUN()\nB = T\n",
                 {}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
