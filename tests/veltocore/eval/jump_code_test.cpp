// GOTO and labels inside routine bodies that run from register code. Each program runs once on
// the tree walker alone and once with register code: the variables, the errors with their
// positions and friendly texts must be the same, and the routines named must have code.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class JumpCodeAgrees : public ::testing::TestWithParam<CodeCase> {};

TEST_P(JumpCodeAgrees, WithTheTreeWalker) {
    const CodeCase& c = GetParam();
    expect_case_agrees(c, true);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, JumpCodeAgrees,
    ::testing::Values(
        // A loop made of a label and a GOTO inside an IF block, the label in the body.
        CodeCase{
            "BackwardLoop",
            "SUB COUNTDOWN(N)\n  C = N\nAGAIN:\n  C = C - 1\n  T = T + C\n  IF C > 0 THEN\n"
            "    GOTO AGAIN\n  END IF\nEND SUB\nT = 0\nFOR I = 1 TO 3\n  CALL COUNTDOWN(I * 4)\n"
            "NEXT\n",
            {"COUNTDOWN"}},
        // Out of two IF levels, and out of an ELSE block, to a label further down.
        CodeCase{"ForwardOutOfNestedBlocks",
                 "FUNCTION CLASSIFY(X)\n  R = X * 2\n  IF X > 0 THEN\n    R = R + 1\n"
                 "    IF X > 5 THEN\n      R = R + 100\n      GOTO DONE\n    END IF\n"
                 "    R = R + 10\n  ELSE\n    R = R - 1\n    GOTO DONE\n  END IF\n  R = R * 3\n"
                 "DONE:\n  RETURN R\nEND FUNCTION\nA = CLASSIFY(7)\nB = CLASSIFY(2)\n"
                 "C = CLASSIFY(-1)\n",
                 {"CLASSIFY"}},
        // The label sits in the IF block that holds the GOTO's single-line IF.
        CodeCase{"LabelInAnEnclosingBranch",
                 "SUB INNER(N)\n  K = 0\n  IF N > 0 THEN\n  AGAIN:\n    K = K + 1\n"
                 "    IF K < N THEN GOTO AGAIN\n  END IF\n  TOTAL = TOTAL + K * 10\nEND SUB\n"
                 "TOTAL = 0\nCALL INNER(3)\nCALL INNER(0)\nCALL INNER(5)\n",
                 {"INNER"}},
        // The later of two labels of a name wins; a label in the GOTO's own block comes
        // before one of that name further out.
        CodeCase{
            "LaterLabelAndInnerLabelWin",
            "SUB PICK()\n  X = X + 1\n  X = X * 1\n  GOTO L\n  X = X + 1000\nL:\n"
            "  X = X + 10\nL:\n  X = X + 100\n  IF X < 300 THEN\n    GOTO M\n    X = X + 5000\n"
            "  M:\n    X = X + 1\n  END IF\n  Y = Y + 1\n  IF Y < 3 THEN GOTO M\n  GOTO E\n"
            "M:\n  X = X + 20000\nE:\nEND SUB\nX = 0\nY = 0\nCALL PICK()\n",
            {"PICK"}},
        // A label the routine does not hold is reported where the tree walker reports it,
        // also when the program's top level has one of that name.
        CodeCase{"UnknownLabel",
                 "SUB LOST()\n  A = A + 1\n  A = A * 2\n  IF A > 0 THEN\n    GOTO NOWHERE\n"
                 "  END IF\n  A = 99\nEND SUB\nCALL LOST()\nAFTER = 1\n",
                 {"LOST"},
                 true},
        CodeCase{"LabelOutsideTheRoutine",
                 "SUB OUTSIDE()\n  A = A + 1\n  A = A * 2\n  GOTO TOP\nEND SUB\nTOP:\n"
                 "CALL OUTSIDE()\nAFTER = 1\n",
                 {"OUTSIDE"},
                 true},
        // Out of loops, which the tree walker runs, to the routine's label.
        CodeCase{
            "OutOfLoopsInARoutine",
            "SUB SEEK(LIMIT)\n  HITS = HITS + 1\n  HITS = HITS * 1\n  FOR I = 1 TO 10\n"
            "    J = 0\n    WHILE J < 10\n      J = J + 1\n      IF I * J > LIMIT THEN GOTO FOUND\n"
            "    WEND\n  NEXT\n  HITS = -1\nFOUND:\n  FI = I\n  FJ = J\nEND SUB\nHITS = 0\n"
            "CALL SEEK(12)\n",
            {"SEEK"}},
        // Texts, calls and a caller's local written from the loop (dynamic scoping).
        CodeCase{
            "TextsCallsAndACallersLocal",
            "FUNCTION TWICE(V)\n  RETURN V * 2\nEND FUNCTION\nSUB FILL()\n  I = 0\nMORE:\n"
            "  I = I + 1\n  S$ = S$ + CHR$(64 + I)\n  Q = Q + TWICE(I)\n  IF I < 4 THEN GOTO MORE\n"
            "END SUB\nSUB OUTER()\n  Q = 1\n  CALL FILL()\n  RESULT = Q\nEND SUB\nS$ = \"\"\n"
            "RESULT = 0\nCALL OUTER()\nQG = Q\n",
            {"TWICE", "FILL", "OUTER"}},
        // A loop whose variables turn out to hold texts: those statements the tree walker's
        // way, the jumps from the code.
        CodeCase{
            "TextWhereANumberWas",
            "SUB DRAIN(N)\n  C = N\nAGAIN:\n  C = C - 1\n  T = T + C\n  IF C > 0 THEN GOTO AGAIN\n"
            "END SUB\nT = 0\nCALL DRAIN(3)\nCALL DRAIN(\"4\")\nT = \"A\"\nCALL DRAIN(2)\n"
            "AFTER = 1\n",
            {"DRAIN"}},
        // Jumps inside a recursion: each call runs its own loop.
        CodeCase{
            "RecursionWithJumps",
            "FUNCTION TRI(N)\n  S = 0\n  K = N\nAGAIN:\n  IF K <= 0 THEN GOTO FINISH\n"
            "  S = S + K\n  K = K - 1\n  GOTO AGAIN\nFINISH:\n  IF N > 1 THEN S = S + TRI(N - 1)\n"
            "  RETURN S\nEND FUNCTION\nR = TRI(6)\n",
            {"TRI"}},
        // Plain runs of bodies of arithmetic, labels and GOTOs. A variable made halfway
        // through the loop (and by the body's last statement), the caller's local written from
        // the loop (dynamic scoping), a parameter counted down in place.
        CodeCase{
            "PlainLoopMakesVariablesAndWritesACallersLocal",
            "SUB WALK(N)\n  K = 0\nAGAIN:\n  K = K + 1\n  IF K = 3 THEN\n    MID3 = K * 2\n"
            "  END IF\n  Q = Q + K + MID3\n  N = N - 1\n  IF N > 0 THEN\n    GOTO AGAIN\n  END IF\n"
            "  LAST = K\nEND SUB\nSUB OUTER()\n  Q = 0.5\n  CALL WALK(5)\n  CALL WALK(2)\n"
            "  RESULT = Q\nEND SUB\nRESULT = 0\nCALL OUTER()\nCALL WALK(4)\nQG = Q\n",
            {"WALK", "OUTER"}},
        // A body that makes many locals at once moves the thread's locals while it runs: the
        // variables made before are found again where they went. A FUNCTION's result set by
        // name after its loop.
        CodeCase{"PlainLoopMovesTheLocals",
                 "FUNCTION MANY(N)\n  K = 0\nAGAIN:\n  K = K + 1\n  V1 = K + 1\n  V2 = V1 + 1\n"
                 "  V3 = V2 + 1\n  V4 = V3 + 1\n  V5 = V4 + 1\n  V6 = V5 + 1\n  V7 = V6 + 1\n"
                 "  V8 = V7 + 1\n  V9 = V8 + 1\n  V10 = V9 + 1\n  V11 = V10 + 1\n  V12 = V11 + 1\n"
                 "  V13 = V12 + 1\n  V14 = V13 + 1\n  V15 = V14 + 1\n  V16 = V15 + 1\n"
                 "  V17 = V16 + K\n  S = S + V1 + V9 + V17\n  IF K < N THEN\n    GOTO AGAIN\n"
                 "  END IF\n  MANY = S + V16\nEND FUNCTION\nA = MANY(3)\nB = MANY(1)\n",
                 {"MANY"}},
        // Forward jumps out of an IF, an ELSE and two IF levels, in a SUB with no RETURN.
        CodeCase{"PlainForwardJumps",
                 "SUB SORTOUT(X)\n  R = X * 2\n  IF X > 0 THEN\n    R = R + 1\n"
                 "    IF X > 5 THEN\n      R = R + 100\n      GOTO DONE\n    END IF\n"
                 "    R = R + 10\n  ELSE\n    R = R - 1\n    GOTO DONE\n  END IF\n  R = R * 3\n"
                 "DONE:\n  S = S + R\nEND SUB\nS = 0\nCALL SORTOUT(7)\nCALL SORTOUT(2)\n"
                 "CALL SORTOUT(-1)\n",
                 {"SORTOUT"}},
        // A division by zero inside the loop is reported at its statement, with what the
        // passes before it left.
        CodeCase{"PlainLoopDividesByZero",
                 "SUB SPLIT(N)\n  K = N\nAGAIN:\n  K = K - 1\n  T = T + 12 / K\n"
                 "  IF K > -3 THEN\n    GOTO AGAIN\n  END IF\nEND SUB\nT = 0\nCALL SPLIT(4)\n"
                 "AFTER = 1\n",
                 {"SPLIT"},
                 true},
        // A body with more constants than have places of their own: the later ones are
        // loaded by the statements that read them, in one statement more than fit.
        CodeCase{
            "PlainLoopWithManyConstants",
            "SUB MIX(N)\n  K = 0\nAGAIN:\n  A = K * 2 + 3 - 4 / 5 + 6 * 7 - 8 + 9 * 10\n"
            "  B = A * 11 + 12 - 13 * 14 + 15 / 16 + 17\n"
            "  C = B + 18 * 19 - 20 + 21 * 22 - 23 + 24 / 25 + 26 * 27 - 28 + 29 * 30 - 31 + 32"
            " * 33 - 34 + 35 * 36 - 37 + 38\n  T = T + A + B + C + 0.5\n  K = K + 1\n"
            "  IF K < N THEN\n    GOTO AGAIN\n  END IF\nEND SUB\nT = 0\nCALL MIX(3)\n"
            "CALL MIX(2)\n",
            {"MIX"}},
        // Calls of a looping SUB, one after the other without a yield, run into the budget
        // inside a call: at the same statement, with the same count.
        CodeCase{"CallsRunIntoTheBudget",
                 "SUB FIVE()\n  K = 0\nA:\n  K = K + 1\n  T = T + K\n  IF K < 5 THEN\n"
                 "    GOTO A\n  END IF\nEND SUB\nT = 0\nFOR I = 1 TO 100000\n  CALL FIVE()\n"
                 "NEXT\nAFTER = 1\n",
                 {"FIVE"},
                 true},
        // A loop that never yields runs into the statement budget at the same statement, with
        // the same count: labels and GOTOs are counted as the tree walker counts them.
        CodeCase{"RunawayLoopMeetsTheBudget",
                 "SUB SPIN()\n  N = 0\nTOP:\n  N = N + 1\n  M = N * 2\n  IF N > 0 THEN\n"
                 "    GOTO TOP\n  END IF\nEND SUB\nCALL SPIN()\nAFTER = 1\n",
                 {"SPIN"},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

// Bodies that loop with GOTO run with their variables kept in doubles between the looks at the
// stop and the budget: each case pins what that could get wrong, against the tree walker.
class KeptVariablesAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(KeptVariablesAgree, WithTheTreeWalker) {
    const CodeCase& c = GetParam();
    expect_case_agrees(c, true);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, KeptVariablesAgree,
    ::testing::Values(
        // A global and a FUNCTION's result written by the loop, read by the caller after each
        // call; the loop's own local made by its first statement.
        CodeCase{"ValuesSeenAfterTheCall",
                 "FUNCTION DOWN(N)\n  C = N\nAGAIN:\n  C = C - 1\n  T = T + C * 0.5\n"
                 "  IF C > 0 THEN GOTO AGAIN\n  DOWN = T + C\nEND FUNCTION\nT = 0\n"
                 "A = DOWN(4)\nB = T\nC2 = DOWN(3) + T\n",
                 {"DOWN"}},
        // A caller's local written by the loop (dynamic scoping), copied out by the caller.
        CodeCase{"CallersLocalWritten",
                 "SUB BUMP(N)\n  K = N\nMORE:\n  Q = Q + K\n  K = K - 1\n  IF K > 0 THEN\n"
                 "    GOTO MORE\n  END IF\nEND SUB\nSUB OUTER()\n  Q = 0.25\n  CALL BUMP(3)\n"
                 "  CALL BUMP(2)\n  RESULT = Q\nEND SUB\nQ = 100\nCALL OUTER()\nQG = Q\n",
                 {"BUMP", "OUTER"}},
        // A zero divisor after the loop has changed its globals in the same pass: reported
        // at its statement, with the values the walker leaves.
        CodeCase{"ErrorAfterChangesInThePass",
                 "SUB SPLIT()\n  T = T + 100\nAGAIN:\n  K = K - 1\n  T = T + K\n  Q = 6 / K\n"
                 "  IF K > -5 THEN GOTO AGAIN\nEND SUB\nK = 3\nT = 0\nQ = 0\nCALL SPLIT()\n"
                 "AFTER = 1\n",
                 {"SPLIT"},
                 true},
        // The budget runs out mid-loop: the loop's globals hold what the walker's passes left.
        CodeCase{"BudgetOutWithGlobals",
                 "SUB SPIN()\nTOP:\n  N = N + 1\n  M = M + N * 2\n  IF N > 0 THEN\n"
                 "    GOTO TOP\n  END IF\nEND SUB\nN = 0\nM = 0.5\nCALL SPIN()\nAFTER = 1\n",
                 {"SPIN"},
                 true},
        // An Integer global looped on keeps its kind; a Float beside it is kept.
        CodeCase{"IntegerVariable",
                 "SUB COUNT()\nAGAIN:\n  K = K - 1\n  F = F + 0.5\n  IF K > 0 THEN GOTO AGAIN\n"
                 "END SUB\nK = 7 \\ 2\nF = 0\nCALL COUNT()\nK2 = K\nK = 2.5\nCALL COUNT()\n",
                 {"COUNT"}},
        // A text where a number was, on a later call: the walker's error at that statement.
        CodeCase{"TextOnALaterCall",
                 "SUB ADDUP(N)\n  C = N\nAGAIN:\n  C = C - 1\n  T = T + C\n"
                 "  IF C > 0 THEN GOTO AGAIN\nEND SUB\nT = 0\nCALL ADDUP(3)\nT = \"X\"\n"
                 "CALL ADDUP(2)\nAFTER = 1\n",
                 {"ADDUP"}},
        // A jump past a local's first assignment: read before it is made, on one call only.
        CodeCase{"ReadBeforeMadeOnOneWay",
                 "SUB SKIPS(N)\n  IF N > 2 THEN GOTO LOOP\n  C = 10\nLOOP:\n  C = C + 1\n"
                 "  T = T + C\n  N = N - 1\n  IF N > 0 THEN GOTO LOOP\nEND SUB\nT = 0\n"
                 "CALL SKIPS(2)\nCALL SKIPS(4)\n",
                 {"SKIPS"}},
        // Locals made inside the loop, enough to move the thread's locals: the variables kept
        // so far are written where they went.
        CodeCase{"LocalsMadeInTheLoopMove",
                 "SUB MANY(N)\n  K = 0\n  S = 0.5\nAGAIN:\n  K = K + 1\n  V1 = K + 1\n"
                 "  V2 = V1 + 1\n  V3 = V2 + 1\n  V4 = V3 + 1\n  V5 = V4 + 1\n  V6 = V5 + 1\n"
                 "  V7 = V6 + 1\n  V8 = V7 + 1\n  V9 = V8 + 1\n  V10 = V9 + 1\n  V11 = V10 + 1\n"
                 "  V12 = V11 + 1\n  V13 = V12 + 1\n  V14 = V13 + 1\n  V15 = V14 + 1\n"
                 "  S = S + V1 + V15\n  T = T + S\n  IF K < N THEN GOTO AGAIN\nEND SUB\nT = 0\n"
                 "CALL MANY(3)\nCALL MANY(1)\n",
                 {"MANY"}},
        // An IF with an ELSE inside the loop, a forward jump out of it, and a builtin.
        CodeCase{"BranchesAndABuiltin",
                 "SUB WAVE(N)\n  K = 0\nAGAIN:\n  K = K + 1\n  IF K > 2 THEN\n    A = A + SQR(K)\n"
                 "  ELSE\n    B = B - K\n    IF B < -2 THEN GOTO OUT\n  END IF\n"
                 "  IF K < N THEN GOTO AGAIN\nOUT:\n  C = A + B\nEND SUB\nA = 0\nB = 0\nC = 0\n"
                 "CALL WAVE(5)\nCALL WAVE(3)\n",
                 {"WAVE"}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
