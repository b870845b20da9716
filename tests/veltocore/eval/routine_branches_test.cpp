// Routine bodies with IF/ELSEIF chains and SELECT CASE over number CASE values run from their
// register code (given to every routine here): plainly when every statement runs in doubles,
// else statement by statement.
// Each program runs once on the tree walker alone and once with the code; the variables and the
// errors (with their positions) must be the same, and the routines named must have code.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class BranchesInRoutines : public ::testing::TestWithParam<CodeCase> {};

TEST_P(BranchesInRoutines, AgreeWithTheTreeWalker) {
    expect_case_agrees(GetParam(), true);
}

// MOVE's SELECT of values, a list, a range, IS and CASE ELSE over globals; STEER's ELSEIF chain
// with a nested IF. `extra` is put at the start of each body (a text statement there makes the
// body run statement by statement).
std::string movers(const std::string& extra) {
    return "SUB MOVE(D)\n" + extra +
           "  SELECT CASE D\n    CASE 0\n      X = X + 1\n    CASE 1, 2\n      Y = Y + D\n"
           "    CASE 3 TO 5, -1\n      X = X - D\n      Y = Y * 2\n    CASE IS > 10\n"
           "      Z = Z + 1\n    CASE ELSE\n      Z = Z - 1\n  END SELECT\nEND SUB\n"
           "SUB STEER(D)\n" +
           extra +
           "  IF D < 2 THEN\n    X = X + 3\n  ELSEIF D < 5 THEN\n    IF D = 3 THEN\n"
           "      Y = Y - 1\n    ELSE\n      Y = Y + 7\n    END IF\n  ELSEIF D > 9 THEN\n"
           "    Z = Z + D\n  ELSE\n    X = X - 1\n  END IF\nEND SUB\n"
           "X = 0\nY = 1\nZ = 0\nFOR I = -3 TO 40\n  CALL MOVE(I MOD 13)\n  CALL STEER(I / 3)\n"
           "NEXT\nCALL MOVE(\"4\")\nCALL STEER(\"1\")\n";
}

// COUNT loops with GOTO out of ELSEIF branches and out of a CASE, back to a label before them
// and on to one after them; `extra` as in movers.
std::string counter(const std::string& extra) {
    return "SUB COUNT(N)\n" + extra +
           "  K = 0\n  A = 0\nagain:\n  K = K + 1\n  IF K MOD 2 = 0 THEN\n    A = A + 1\n"
           "    GOTO again\n  ELSEIF K > N THEN\n    A = A + 1000\n    GOTO done\n"
           "  ELSEIF K < 100 THEN\n    GOTO again\n  END IF\n  A = A + 7\ndone:\n"
           "  SELECT CASE A\n    CASE IS < 1005\n      A = A + 2000\n      GOTO again\n"
           "  END SELECT\n  TOTAL = A + K\nEND SUB\nTOTAL = 0\nCALL COUNT(8)\n";
}

// G's IF and ELSEIF tests meet texts (the tree walker then runs the IF), and their branches
// jump on to a label; `extra` as in movers.
std::string jumper(const std::string& extra) {
    return "SUB G()\n" + extra +
           "  IF V < 2 THEN\n    W = W + 1\n    GOTO fin\n  ELSEIF V > 5 THEN\n    W = W + 2\n"
           "    GOTO fin\n  END IF\n  W = W + 100\nfin:\n  W = W * 2\nEND SUB\nW = 0\n"
           "FOR I = 1 TO 2\n  V = 1\n  CALL G()\n  V = 7\n  CALL G()\n  V = \"1\"\n  CALL G()\n"
           "  V = \"9\"\n  CALL G()\n  V = \"4\"\n  CALL G()\nNEXT\n";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BranchesInRoutines,
    ::testing::Values(
        CodeCase{"Plainly", movers(""), {"MOVE", "STEER"}},
        CodeCase{"StatementByStatement", movers("  S$ = \"d\" + STR$(D)\n"), {"MOVE", "STEER"}},
        // A FUNCTION of assignments, then a SELECT on what they computed, giving back one of
        // them by RETURN and by name.
        CodeCase{"FunctionOfAssignmentsAndASelect",
                 "FUNCTION BAND(K)\n  T = K * 2\n  U = T + 1\n  SELECT CASE T\n    CASE IS < 4\n"
                 "      RETURN U\n    CASE 4 TO 9\n      BAND = U * 10\n    CASE ELSE\n"
                 "      BAND = -U\n  END SELECT\nEND FUNCTION\nR = 0\nFOR I = 0 TO 9\n  R = R * 3 "
                 "+ BAND(I / 2)\nNEXT\n",
                 {"BAND"}},
        CodeCase{"GotoOutOfBranchesPlainly", counter(""), {"COUNT"}},
        CodeCase{"GotoOutOfBranchesStatementByStatement", counter("  S$ = \"n\"\n"), {"COUNT"}},
        // Tests of texts the tree walker runs, whose branches jump out: the jump is made.
        CodeCase{"GotoFromABranchTheWalkerRanPlainly", jumper(""), {"G"}},
        CodeCase{
            "GotoFromABranchTheWalkerRanStatementByStatement", jumper("  S$ = \"x\"\n"), {"G"}},
        // A text where a number was: the ELSEIF test and the selector go the general way.
        CodeCase{"TextWhereANumberWas",
                 "SUB PICK()\n  IF V < 0 THEN\n    W = W + 1\n  ELSEIF V = \"b\" THEN\n    W = W + "
                 "10\n  ELSE\n    W = W + 100\n  END IF\n  SELECT CASE V\n    CASE 1\n      W = W "
                 "* 2\n    CASE ELSE\n      W = W + 5\n  END SELECT\nEND SUB\nW = 0\nV = 1\nCALL "
                 "PICK()\nV = -1\nCALL PICK()\nV = \"b\"\nCALL PICK()\nV = \"c\"\nCALL PICK()\n",
                 {"PICK"}},
        // Errors in an ELSEIF test and in a CASE's statement, at their statements.
        CodeCase{
            "ErrorInAnElseIfTest",
            "SUB F(N)\n  IF N > 5 THEN\n    Q = Q + 1\n  ELSEIF 10 / N > 1 THEN\n    Q = Q + 2\n"
            "  END IF\n  Q = Q * 2\nEND SUB\nQ = 0\nCALL F(7)\nCALL F(2)\nCALL F(0)\nAFTER = "
            "1\n",
            {"F"},
            true},
        CodeCase{
            "ErrorInACase",
            "SUB F(N)\n  SELECT CASE N\n    CASE 1\n      Q = Q + 1\n    CASE 2\n      Q = Q / "
            "(N - 2)\n  END SELECT\n  Q = Q + 1\nEND SUB\nQ = 0\nCALL F(1)\nCALL F(3)\nCALL "
            "F(2)\nAFTER = 1\n",
            {"F"},
            true},
        // A name the body does not declare is the caller's local, or else the global. (LEN of
        // a text keeps the SUB from the slot calls, which take the rest.)
        CodeCase{
            "DynamicScoping",
            "K$ = \"x\"\nSUB BUMP(D)\n  SELECT CASE D\n    CASE 1\n      C = C + LEN(K$) * D\n    CASE ELSE\n"
            "      C = C + 10\n  END SELECT\n  IF C > 20 THEN\n    C = 0\n  ELSEIF C > 5 THEN\n"
            "    C = C + 100\n  END IF\nEND SUB\nSUB OUTER()\n  C = 2\n  CALL BUMP(1)\n  CALL "
            "BUMP(2)\n  INNER = C\nEND SUB\nC = 0\nINNER = 0\nCALL OUTER()\nCALL BUMP(1)\n",
            {"BUMP"}},
        // A BYREF parameter chosen on and written in the branches.
        CodeCase{"Byref",
                 "SUB CLAMP(BYREF V, LO, HI)\n  IF V < LO THEN\n    V = LO\n  ELSEIF V > HI THEN\n"
                 "    V = HI\n  ELSE\n    V = V + 0.5\n  END IF\n  SELECT CASE V\n    CASE LO\n"
                 "      HITS = HITS + 1\n    CASE ELSE\n      HITS = HITS + 0\n  END SELECT\nEND "
                 "SUB\nHITS = 0\nA = -4\nB = 40\nC = 3\nCALL CLAMP(A, 0, 10)\nCALL CLAMP(B, 0, "
                 "10)\nCALL CLAMP(C, 0, 10)\n",
                 {"CLAMP"}},
        // Recursion through a SELECT in a routine of assignments.
        CodeCase{"Recursion",
                 "FUNCTION WALK(N)\n  A = N * 2\n  B = A - N\n  SELECT CASE B\n    CASE IS < 1\n"
                 "      RETURN 0\n    CASE ELSE\n      RETURN WALK(B - 1) + A\n  END SELECT\nEND "
                 "FUNCTION\nR = WALK(30)\n",
                 {"WALK"}},
        // The statements of the branches count against the budget as the tree walker's do.
        CodeCase{"StatementBudget",
                 "SUB TICK(K)\n  SELECT CASE K\n    CASE 0\n      N = N + 1\n    CASE ELSE\n"
                 "      M = M + 1\n  END SELECT\n  IF N > M THEN\n    M = M + 0\n  ELSEIF N < 0 "
                 "THEN\n    N = 0\n  END IF\nEND SUB\nN = 0\nM = 0\nFOR I = 1 TO 30000\n  CALL "
                 "TICK(I MOD 3)\nNEXT\nAFTER = 1\n",
                 {"TICK"},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
