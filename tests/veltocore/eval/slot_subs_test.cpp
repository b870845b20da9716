// SUBs that CALL other SUBs run on number slots too, the SUBs they call worked out in place
// inside their code. Each program runs once on the tree walker alone and once with the compiled
// code: the variables, the errors and the statements counted must be the same, and the routines
// named must have had slot code made. A call whose SUB cannot be worked out in place (a name that
// means something else inside it, a parameter it stores into, a call of itself) leaves its caller
// to the general call, which must then give the same.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class SlotSubsAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SlotSubsAgree, WithTheTreeWalker) {
    expect_slotted_agrees(GetParam());
}

// A state machine stepped for each entity: a SELECT CASE whose CASEs call a SUB each.
constexpr const char* kStates =
    "DIM S(8) AS INTEGER\nDIM X(8) AS FLOAT\nFOR I = 0 TO 7\n  S(I) = I MOD 3\n  X(I) = I * "
    "4\nNEXT\nSUB WALK(I)\n  X(I) = X(I) + 3\n  IF X(I) > 20 THEN S(I) = 1\nEND SUB\nSUB "
    "BACK(I, STEP)\n  X(I) = X(I) - STEP\n  IF X(I) < 0 THEN S(I) = 2\nEND SUB\nSUB THINK(I)\n  "
    "SELECT CASE S(I)\n    CASE 0\n      CALL WALK(I)\n    CASE 1\n      CALL BACK(I, 2.5)\n    "
    "CASE ELSE\n      S(I) = 0\n  END SELECT\nEND SUB\n";
constexpr const char* kStateSums = "T = 0\nFOR I = 0 TO 7\n  T = T * 3 + X(I) + S(I)\nNEXT\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, SlotSubsAgree,
    ::testing::Values(
        // From loop code and from the walker's CALL.
        CodeCase{"StateMachine",
                 std::string(kStates) +
                     "FOR F = 1 TO 30\n  FOR K = 0 TO 7\n    CALL THINK(K)\n  NEXT\nNEXT\nCALL "
                     "THINK(3)\nCALL THINK(7 MOD 5)\n" +
                     kStateSums,
                 {"THINK"}},
        // Three SUBs deep, with arguments of arithmetic and literals, a local of the innermost
        // SUB stored before it is read (on each of its calls), and a global stored inside.
        CodeCase{"ThreeDeep",
                 "DIM A(8) AS FLOAT\nSCORE = 0\nSUB ADDTO(J, V)\n  D = V * 2\n  IF D > 6 THEN D = "
                 "6\n  A(J) = A(J) + D\n  SCORE = SCORE + D\nEND SUB\nSUB PAIR(J, V)\n  CALL "
                 "ADDTO(J, V)\n  CALL ADDTO(J + 1, V - 1)\nEND SUB\nSUB ROUND(K)\n  CALL PAIR(K, "
                 "K + 1)\n  CALL PAIR(5 - K, 1.5)\n  IF K > 2 THEN CALL ADDTO(0, K)\nEND SUB\nFOR "
                 "R = 1 TO 3\n  FOR K = 0 TO 4\n    CALL ROUND(K)\n  NEXT\nNEXT\nA0 = A(0)\nA1 = "
                 "A(1)\nA3 = A(3)\nA5 = A(5)\n",
                 {"ROUND"}},  // (PAIR runs only in place)
        // A BYREF parameter given a name the SUB stores into (the general call writes the
        // parameter back when the call ends, undoing the store), and a parameter by value
        // keeping the value it was given while the SUB stores into the name it was read from;
        // an argument read from a local the SUB stores into.
        CodeCase{"ArgumentsKeepTheirValues",
                 "SCORE = 5\nLAST = 0\nSUB ADD(N)\n  SCORE = SCORE + N\n  LAST = N\nEND SUB\nSUB "
                 "TWICE()\n  CALL ADD(SCORE)\n  CALL ADD(SCORE)\nEND SUB\nCALL TWICE()\nCALL "
                 "TWICE()\nSUB ADDV(BYVAL N)\n  SCORE = SCORE + N\n  LAST = LAST * 100 + N\nEND "
                 "SUB\nSUB "
                 "TWICEV()\n  CALL ADDV(SCORE)\n  CALL ADDV(SCORE + 1)\nEND SUB\nCALL "
                 "TWICEV()\nSUB SETQ(N)\n  Q = 7\n  W = N\nEND SUB\nSUB VIAQ()\n  Q = 3\n  CALL "
                 "SETQ(Q)\n  R = Q\nEND SUB\nW = 0\nCALL VIAQ()\n",
                 {"TWICEV"}},
        // The SUB's names that mean something else inside it: a parameter of its caller
        // (dynamic scoping shows the caller's), its caller's local, a name stored before its
        // caller's local is; a SUB that stores into its parameter (BYREF, the caller's
        // variable changes); a SUB that calls itself and two that call each other.
        CodeCase{"NamesOfTheCaller",
                 "DIM A(4) AS FLOAT\nSUB USEK()\n  A(1) = A(1) + K\nEND SUB\nSUB OUTER(K)\n  "
                 "CALL USEK()\nEND SUB\nK = 100\nCALL OUTER(2)\nSUB SETL()\n  L = 9\nEND SUB\nSUB "
                 "OWNL()\n  L = 1\n  CALL SETL()\n  A(2) = L\nEND SUB\nCALL OWNL()\nSUB INC(N)\n  "
                 "N = N + 1\nEND SUB\nSUB BUMPG()\n  CALL INC(G)\n  CALL INC(G)\nEND SUB\nG = "
                 "1\nCALL BUMPG()\nSUB DOWN(N)\n  IF N > 0 THEN CALL DOWN(N - 1)\n  A(3) = A(3) + "
                 "N\nEND SUB\nCALL DOWN(3)\nSUB PING(N)\n  IF N > 0 THEN CALL PONG(N - 1)\nEND "
                 "SUB\nSUB PONG(N)\n  A(0) = A(0) + 1\n  IF N > 0 THEN CALL PING(N - 1)\nEND "
                 "SUB\nCALL PING(5)\nA0 = A(0)\nA1 = A(1)\nA2 = A(2)\nA3 = A(3)\n",
                 {}},
        // Inside a SUB called by one worked out in place, the name of a parameter of the SUB
        // around it reads that parameter (not the global of the name): the general call.
        CodeCase{"ParameterOfTheSubAround",
                 "DIM A(4) AS FLOAT\nP = 100\nSUB READP()\n  A(0) = A(0) + P\nEND SUB\nSUB "
                 "WITHP(P)\n  CALL READP()\nEND SUB\nSUB TOP()\n  CALL WITHP(5)\n  CALL "
                 "READP()\nEND SUB\nCALL TOP()\nA0 = A(0)\n",
                 {}},
        // A local the SUB reads before it stores it reads the variable the general call finds
        // (here the caller's caller's), so the caller takes the general call; one stored first
        // in every branch is the SUB's own on each call.
        CodeCase{"LocalsOfTheSub",
                 "DIM A(4) AS FLOAT\nSUB EARLY(I)\n  A(I) = A(I) + M\n  M = I\nEND SUB\nSUB "
                 "RUNEARLY()\n  CALL EARLY(1)\n  CALL EARLY(2)\nEND SUB\nSUB FAR()\n  M = 40\n  "
                 "CALL RUNEARLY()\nEND SUB\nCALL FAR()\nSUB BRANCHES(I)\n  IF I > 1 THEN\n    M2 "
                 "= I * 2\n  ELSE\n    M2 = 1\n  END IF\n  A(3) = A(3) + M2\nEND SUB\nSUB "
                 "BOTH()\n  CALL BRANCHES(1)\n  CALL BRANCHES(3)\nEND SUB\nCALL BOTH()\nCALL "
                 "BOTH()\nA1 = A(1)\nA2 = A(2)\nA3 = A(3)\n",
                 {"BOTH"}},
        // Giving way after the outer SUB's stores: a zero divisor in the SUB it calls, a cell
        // past the end; the general call reports each where it stands, the cells stored
        // before it counted once.
        CodeCase{"ZeroDivisorInside",
                 "DIM A(3) AS FLOAT\nSUB SPLIT(I, D)\n  A(I) = A(I) / D\nEND SUB\nSUB "
                 "STEPS(I, D)\n  A(0) = A(0) + 1\n  CALL SPLIT(I, D)\nEND SUB\nA(1) = 8\nCALL "
                 "STEPS(1, 2)\nCALL STEPS(1, 0)\nAFTER = 1\n",
                 {"STEPS"},
                 true},
        CodeCase{"CellPastTheEndInside",
                 "DIM A(3) AS FLOAT\nSUB PUT(I)\n  A(I) = 1\nEND SUB\nSUB STEPS(I)\n  A(0) = "
                 "A(0) + 1\n  CALL PUT(I)\nEND SUB\nCALL STEPS(2)\nCALL STEPS(3)\nAFTER = 1\n",
                 {"STEPS"},
                 true},
        // The calls count against the statement budget: a loop of them that never waits ends
        // at the same statement.
        CodeCase{"BudgetRunsOut",
                 std::string(kStates) + "DO\n  FOR K = 0 TO 7\n    CALL THINK(K)\n  NEXT\nLOOP\n",
                 {"THINK"},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
