// Routines whose body loops over its parameters and locals of its own run on doubles without a
// scope. Each program runs once on the tree walker alone and once with the compiled code; the
// variables and the errors (with their positions and texts) must be the same, and the routines
// named must have had slot code made. Where a local's name has a variable elsewhere (a global,
// a caller's local), the call must find it as the walker does.
#include "register_code_fixture.hpp"
#include "veltocore/eval/code/slot_call.hpp"

namespace velto::core::test {
namespace {

class SlotLoopsAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SlotLoopsAgree, WithTheTreeWalker) {
    expect_slotted_agrees(GetParam());
}

constexpr const char* kSumTo =
    "FUNCTION SUMTO(N)\n  S = 0\n  FOR K = 1 TO N\n    S = S + K * K\n  NEXT\n  SUMTO = S\n"
    "END FUNCTION\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, SlotLoopsAgree,
    ::testing::Values(
        // Called often, with bounds that give no pass, one pass and a fraction; a SUB with a
        // loop called with CALL.
        CodeCase{
            "SumOfSquares",
            std::string(kSumTo) +
                "T = 0\nFOR I = 1 TO 200\n  T = T + SUMTO(I MOD 7 + 0.5)\nNEXT\nZ = "
                "SUMTO(0)\nO = SUMTO(1)\nSUB PASSES(N)\n  C = 0\n  WHILE C < N\n    C = C + 1\n"
                "  WEND\nEND SUB\nCALL PASSES(5)\n",
            {"SUMTO", "PASSES"}},
        // Steps down, by fractions, an end of the start's value, the variable changed in the
        // body, nested loops over the outer variable, and the FOR variable after the loop.
        CodeCase{"Steps",
                 "FUNCTION DOWN(N)\n  P = 1\n  FOR K = N TO 1 STEP -1\n    P = P * K\n  NEXT\n  "
                 "DOWN = P + K / 100\nEND FUNCTION\nFUNCTION HALVES(A, B)\n  C = 0\n  FOR X = A TO "
                 "B STEP 0.5\n    C = C + X\n  NEXT\n  HALVES = C * 1000 + X\nEND FUNCTION\n"
                 "FUNCTION SKIPS(N)\n  C = 0\n  FOR K = 1 TO N\n    K = K + 1\n    C = C + 1\n  "
                 "NEXT\n  SKIPS = C * 100 + K\nEND FUNCTION\nFUNCTION TRI(N)\n  C = 0\n  FOR I = 1 "
                 "TO N\n    FOR J = I TO N\n      C = C + J - I\n    NEXT\n  NEXT\n  TRI = C\nEND "
                 "FUNCTION\nD = DOWN(6)\nH = HALVES(1, 3)\nH2 = HALVES(3, 1)\nK2 = SKIPS(9)\nT3 = "
                 "TRI(7)\n",
                 {"DOWN", "HALVES", "SKIPS", "TRI"}},
        // WHILE, an IF with ELSEIF in the loop, RETURN from inside it and a bound read from a
        // BYREF parameter given a variable (read only: nothing to write back).
        CodeCase{
            "WhileIfReturn",
            "FUNCTION FIRSTOVER(L)\n  K = 1\n  WHILE K < 100\n    IF K * K > L THEN\n      "
            "RETURN K\n    ELSEIF K > 50 THEN\n      K = K + 2\n    ELSE\n      K = K + 1\n    "
            "END IF\n  WEND\n  RETURN -1\nEND FUNCTION\nFUNCTION COLLATZ(N)\n  C = 0\n  M = "
            "N\n  WHILE M <> 1\n    H = M / 2\n    IF H = INT(H) THEN M = H ELSE M = 3 * M + "
            "1\n    C = C + 1\n  WEND\n  COLLATZ = C\nEND FUNCTION\nV = 50\nA = FIRSTOVER(V)\n"
            "B = FIRSTOVER(20000)\nV = V + 1\n",
            {"FIRSTOVER"}},
        // Dynamic scoping: once S is a caller's local the caller's S is the one written, and once
        // K is a global the FOR still makes the routine's own K; the code made on the first call
        // must then give way to the general call.
        CodeCase{"NamesOfCallers",
                 std::string(kSumTo) +
                     "SUB OUTER()\n  S = 1000\n  R = SUMTO(3)\n  SEEN = S\n  GOT = R\nEND SUB\n"
                     "A = SUMTO(4)\nSEEN = 0\nGOT = 0\nCALL OUTER()\nK = 77\nB = SUMTO(5)\n",
                 {"SUMTO"}},
        // Names only read are taken where the walker's read finds them when the call starts:
        // the global, or a caller's local hiding it; an Integer there, the run over numbers.
        CodeCase{"ReadOnlyNames",
                 "FUNCTION SCALED()\n  S = 0\n  FOR K = 1 TO LIMIT\n    S = S + K * SCALE\n  "
                 "NEXT\n  SCALED = S\nEND FUNCTION\nSUB OUTER(BYVAL LIMIT)\n  GOT = SCALED()\n"
                 "END SUB\nLIMIT = 10\nSCALE = 2\nGOT = 0\nA = SCALED()\nCALL OUTER(3)\nSCALE "
                 "= 7 MOD 4\nB = SCALED()\n",
                 {"SCALED"}},
        // A global of a local's name when the routine is first called: the general call alone,
        // writing that global as the walker does.
        CodeCase{"GlobalLocalName",
                 std::string(kSumTo) + "S = 5\nA = SUMTO(3)\nB = S\nFOR I = 1 TO 3\n  C = C + "
                                       "SUMTO(I)\nNEXT\n",
                 {}},
        // An Integer argument runs over numbers; reads before a store take the general call:
        // a local read on a way that may not have stored it, a BYREF parameter stored into.
        CodeCase{"OtherKinds",
                 std::string(kSumTo) +
                     "FUNCTION MAYBE(N)\n  IF N > 2 THEN Q = N\n  FOR K = 1 TO 2\n    C = K\n  "
                     "NEXT\n  MAYBE = Q\nEND FUNCTION\nSUB ADDUP(X)\n  FOR K = 1 TO 3\n    X = X + "
                     "K\n  NEXT\nEND SUB\nA = SUMTO(7 MOD 4)\nB = MAYBE(1)\nC = MAYBE(5)\nV = 1\n"
                     "CALL ADDUP(V)\n",
                 {"SUMTO"}},
        // A loop that calls itself is recursion the general call runs.
        CodeCase{"RecursionWithALoop",
                 "FUNCTION F(N)\n  S = 0\n  FOR K = 1 TO N - 1\n    S = S + F(K)\n  NEXT\n  F = "
                 "S + 1\nEND FUNCTION\nA = F(6)\n",
                 {}}));

// Called from a loop body's code, in place: the loop's start finds the locals the call's own,
// and a call that finds otherwise, or that runs more statements than a pass makes room for,
// goes the general way.
INSTANTIATE_TEST_SUITE_P(
    CalledFromLoops, SlotLoopsAgree,
    ::testing::Values(
        // Calls of 3 to 1,503 statements in one loop: those past the room give way, the
        // others after them run in place again on the next loop.
        CodeCase{"LongAndShortCalls",
                 std::string(kSumTo) +
                     "T = 0\nFOR I = 1 TO 5\n  T = T + SUMTO(I * 300)\nNEXT\nFOR I = 1 TO 3\n  "
                     "T = T + SUMTO(I)\nNEXT\nU = 0\nWHILE U < 30\n  U = U + SUMTO(2)\nWEND\n",
                 {"SUMTO"}},
        // A caller's local of a local's name: the loop in OUTER lets SUMTO write OUTER's S.
        CodeCase{"CallersLocalInALoop",
                 std::string(kSumTo) +
                     "A = SUMTO(2)\nSUB OUTER()\n  S = 1000\n  R = 0\n  FOR I = 1 TO 3\n    R = R "
                     "+ SUMTO(I)\n"
                     "    SEEN = SEEN + S\n  NEXT\n  GOT = R\nEND SUB\nSEEN = 0\nGOT = 0\n"
                     "CALL OUTER()\n",
                 {"SUMTO"}},
        // A FUNCTION whose loop calls one with a loop: the inner call runs in place inside
        // the outer one's general call.
        CodeCase{"LoopInsideALoopCall",
                 std::string(kSumTo) +
                     "FUNCTION OUTER(N)\n  A = 0\n  FOR J = 1 TO N\n    A = A + SUMTO(J)\n  "
                     "NEXT\n  OUTER = A\nEND FUNCTION\nT = 0\nFOR I = 1 TO 4\n  T = T + "
                     "OUTER(I)\nNEXT\n",
                 {"SUMTO"}}));

// What the code cannot finish goes to the general call from the start: a zero divisor, which
// the walker reports at its statement, a text where a number was, and a loop of more
// statements than the budget has room for.
INSTANTIATE_TEST_SUITE_P(
    GivingWay, SlotLoopsAgree,
    ::testing::Values(
        CodeCase{"ZeroDivisor",
                 "FUNCTION RATIOS(N)\n  R = 0\n  FOR K = 1 TO N\n    R = R + 1 / (K - 3)\n  "
                 "NEXT\n  RATIOS = R\nEND FUNCTION\nA = RATIOS(2)\nB = RATIOS(5)\n",
                 {"RATIOS"},
                 true},
        CodeCase{"TextWhereANumberWas",
                 "FUNCTION SCALED(N)\n  S = 0\n  FOR K = 1 TO N\n    S = S + K * SCALE\n  NEXT\n"
                 "  SCALED = S\nEND FUNCTION\nSCALE = 2\nA = SCALED(3)\nSCALE = \"X\"\nB = "
                 "SCALED(3)\n",
                 {"SCALED"}},
        CodeCase{
            "PastTheBudget", std::string(kSumTo) + "A = SUMTO(10)\nB = SUMTO(80000)\n", {"SUMTO"}},
        // The same from a loop's code: the zero divisor of the third call and the budget
        // running out in the middle of a call, reported at the walker's lines.
        CodeCase{"ZeroDivisorInALoop",
                 "FUNCTION RATIOS(N)\n  R = 0\n  FOR K = 1 TO N\n    R = R + 1 / (K - 3)\n  "
                 "NEXT\n  RATIOS = R\nEND FUNCTION\nT = 0\nFOR I = 1 TO 5\n  T = T + "
                 "RATIOS(I)\nNEXT\n",
                 {"RATIOS"},
                 true},
        CodeCase{"PastTheBudgetInALoop",
                 std::string(kSumTo) + "T = 0\nFOR I = 1 TO 400\n  T = T + SUMTO(300)\nNEXT\n",
                 {"SUMTO"},
                 true}));

constexpr const char* kGcd =
    "FUNCTION GCD(A AS INTEGER, B AS INTEGER)\n  WHILE B <> 0\n    T = A MOD B\n    A = B\n    B = "
    "T\n  WEND\n  GCD = A\nEND FUNCTION\n";

// Integers as the walker makes them: MOD and `\` give Integers, copies keep them, + - * of two
// wrap around, and a Float anywhere gives a Float. `AS INTEGER` converts nothing, so a value
// stored on one pass and another keeps the kind its last store gave (GCD's result is a Float
// after one pass, an Integer after more). Each global's kind is compared.
INSTANTIATE_TEST_SUITE_P(
    Integers, SlotLoopsAgree,
    ::testing::Values(
        // No pass (a Float), one pass (the Float B), more (an Integer); MOD's sign follows the
        // dividend; fractions are cut toward zero; Integer arguments; `/` of the result.
        CodeCase{"Euclid",
                 std::string(kGcd) +
                     "G0 = GCD(5, 0)\nG1 = GCD(6, 3)\nG2 = GCD(3, 6)\nN1 = GCD(-12, 8)\nN2 = "
                     "GCD(12, -8)\nF1 = GCD(7.9, 2.5)\nI1 = GCD(100 MOD 64, 27 \\ 3)\nH = GCD(9, "
                     "6) / 2\nS = 0\nFOR R = 1 TO 20\n  FOR I = 1 TO 30\n    S = S + GCD(I, R + "
                     "17)\n  NEXT\nNEXT\n",
                 {"GCD"}},
        // Products and sums of Integers past 64 bits wrap, a negation of the lowest one too;
        // `\` truncates toward zero; a Float operand makes a Float.
        CodeCase{"Wrapping",
                 "FUNCTION SQUARES(N)\n  P = 3 MOD 5\n  FOR K = 1 TO N\n    P = P * P + P \\ "
                 "2\n  NEXT\n  SQUARES = P\nEND FUNCTION\nFUNCTION LOWEST()\n  P = 1 MOD 2\n  C = "
                 "0\n  WHILE C < 63\n    P = P * (2 MOD 3)\n    C = C + 1\n  WEND\n  LOWEST = "
                 "-P - P\nEND FUNCTION\nFUNCTION MIXED(N)\n  P = 7 \\ 2\n  FOR K = 1 TO N\n    "
                 "P = P * 3 MOD 1000 - K\n  NEXT\n  MIXED = P\nEND FUNCTION\nA = SQUARES(9)\nB "
                 "= LOWEST()\nC = MIXED(4)\nD = -7 \\ 2\n",
                 {"SQUARES", "LOWEST", "MIXED"}},
        // FOR over Integer bounds and steps runs on Floats, as does a variable the body gave an
        // Integer; an IF picks a store of either kind; RETURN hands an Integer back.
        CodeCase{"LoopsOverIntegers",
                 "FUNCTION DIVISORS(N)\n  C = 0\n  FOR K = N \\ N TO N MOD 1000 STEP 5 MOD 4\n "
                 "   IF N MOD K = 0 THEN C = C + 1 MOD 2 ELSE C = C + 0\n  NEXT\n  DIVISORS = C "
                 "* 100 + K\nEND FUNCTION\nFUNCTION JUMPS(N)\n  C = 0\n  FOR K = 1 TO N\n    K = "
                 "K * 2 MOD 1000\n    C = C + 1\n  NEXT\n  JUMPS = C * 1000 + K\nEND FUNCTION\n"
                 "FUNCTION FIRSTDIV(N)\n  K = 2 MOD 3\n  WHILE K < N\n    IF N MOD K = 0 THEN "
                 "RETURN K\n    K = K + 1 MOD 2\n  WEND\n  RETURN N\nEND FUNCTION\nA = "
                 "DIVISORS(36)\nB = JUMPS(100)\nC = FIRSTDIV(91)\nD = FIRSTDIV(13)\nE = "
                 "FIRSTDIV(8.5)\n",
                 {"DIVISORS", "JUMPS", "FIRSTDIV"}},
        // Calls from routines' loops; a caller's local of a local's name is the one GCD's store
        // writes (dynamic scoping), so that call is the general one.
        CodeCase{"FromRoutines",
                 std::string(kGcd) +
                     "FUNCTION TOTAL(N)\n  S = 0\n  FOR I = 1 TO N\n    S = S + GCD(I * 7, "
                     "42)\n  NEXT\n  TOTAL = S\nEND FUNCTION\nSUB SHOW(N)\n  FOR I = 1 TO N\n "
                     "   Z = GCD(I, 12)\n  NEXT\n  GOT = Z\nEND SUB\nSUB HIDE()\n  T = 5\n  R = "
                     "GCD(12, 18)\n  SEEN = T\nEND SUB\nGOT = 0\nSEEN = 0\nA = TOTAL(30)\nCALL "
                     "SHOW(8)\nCALL HIDE()\n",
                 {"GCD"}},
        // A SUB with Integers called with CALL, and a read-only name holding an Integer.
        CodeCase{"SubsAndInputs",
                 "SUB TALLY(N)\n  C = 0\n  FOR K = 1 TO N\n    C = C + K MOD 3\n  NEXT\nEND "
                 "SUB\nFUNCTION STEPS(N)\n  C = 0\n  FOR K = 1 TO N\n    C = C + K MOD "
                 "STRIDE\n  NEXT\n  STEPS = C\nEND FUNCTION\nCALL TALLY(10)\nSTRIDE = 9 MOD "
                 "5\nA = STEPS(10)\nSTRIDE = 2.5\nB = STEPS(10)\n",
                 {"TALLY", "STEPS"}}));

// A loop body's call of a FUNCTION making Integers: its result is taken as its double in the
// loop's passes where every operation on it gives the same on either kind (added to a Float,
// divided, compared), and the statement runs over numbers where not (stored as it is, added
// to an Integer, given as an argument), each value keeping its kind; arguments may be
// Integers; a call that reports, runs past its room or finds a variable of its local's name is
// the general call.
INSTANTIATE_TEST_SUITE_P(
    IntegersFromLoops, SlotLoopsAgree,
    ::testing::Values(
        CodeCase{
            "ResultsKeepTheirKinds",
            std::string(kGcd) +
                "FUNCTION HALF(N)\n  HALF = N \\ 2\nEND FUNCTION\nS = 0\nC = 0\nU = "
                "0\nX = 0\nY = 0\nH = 0\nV = 0\nW = 0\nFOR I = 1 TO 40\n  V = GCD(I, 3) + I MOD "
                "2\n  W = W + GCD(I, 8) * GCD(I, 6)\n  IF GCD(I, 6) = GCD(I, 4) THEN C = C + "
                "1\n  X = GCD(I, 12)\n  Y = GCD(I MOD 7 "
                "+ 1, 3) * 2\n  S "
                "= S + GCD(I, 30) / 4\n  IF GCD(I, 6) = 3 THEN C = C + 1\n  U = U + "
                "HALF(I)\n  H = HALF(I)\nNEXT\nZ = 0\nFOR I = 1 TO 3\n  Z = GCD(I, "
                "0)\nNEXT\n",
            {"GCD"}},
        CodeCase{"FromARoutinesLoop",
                 std::string(kGcd) +
                     "SUB SWEEP(N)\n  FOR I = 1 TO N\n    W = W + GCD(I * 3, 9)\n  NEXT\nEND "
                     "SUB\nW = 0\nCALL SWEEP(25)\n",
                 {"GCD"}},
        CodeCase{"ZeroDivisor",
                 "FUNCTION CUT(N)\n  C = 0\n  FOR K = 1 TO 2\n    C = C + 7 MOD (N - 3)\n  "
                 "NEXT\n  CUT = C\nEND FUNCTION\nU = 0\nFOR I = 1 TO 5\n  U = U + "
                 "CUT(I)\nNEXT\n",
                 {"CUT"},
                 true},
        CodeCase{"PastItsRoom",
                 "FUNCTION SPIN(N)\n  C = 0 MOD 2\n  WHILE C < N\n    C = C + 1 MOD 2\n  "
                 "WEND\n  SPIN = C\nEND FUNCTION\nU = 0\nFOR I = 1 TO 4\n  U = U + SPIN(I * "
                 "300)\nNEXT\n",
                 {"SPIN"}},
        CodeCase{"ALocalsNameTaken",
                 std::string(kGcd) +
                     "S = 0\nFOR I = 1 TO 10\n  S = S + GCD(I, 4)\n  IF I = 5 THEN T = "
                     "99\nNEXT\n",
                 {"GCD"}}));

// What the numbers cannot finish goes to the general call from the start, which reports what
// the walker reports where it does: MOD and `\` by zero (an Integer's and a cut Float's), the
// one quotient that does not fit, a text argument, and a loop past the budget.
INSTANTIATE_TEST_SUITE_P(
    IntegersGivingWay, SlotLoopsAgree,
    ::testing::Values(
        CodeCase{
            "ModByZero", std::string(kGcd) + "A = GCD(12, 8)\nB = GCD(7, 0.5)\n", {"GCD"}, true},
        CodeCase{"ModByAZeroInteger",
                 "FUNCTION SPREAD(N)\n  C = 0\n  FOR K = 1 TO N\n    C = C + 100 MOD (K MOD "
                 "3)\n  NEXT\n  SPREAD = C\nEND FUNCTION\nA = SPREAD(2)\nB = SPREAD(5)\n",
                 {"SPREAD"},
                 true},
        CodeCase{"WholeDivisionByZero",
                 "FUNCTION SHARES(N)\n  C = 0\n  FOR K = 1 TO N\n    C = C + 10 \\ (K - 3)\n  "
                 "NEXT\n  SHARES = C\nEND FUNCTION\nA = SHARES(2)\nB = SHARES(5)\n",
                 {"SHARES"},
                 true},
        CodeCase{"QuotientPastAnInteger",
                 "FUNCTION HALVING()\n  P = 1 MOD 2\n  C = 0\n  WHILE C < 63\n    P = P * (2 MOD "
                 "3)\n    C = C + 1\n  WEND\n  HALVING = P \\ (-1 MOD 2)\nEND FUNCTION\nA = "
                 "HALVING()\n",
                 {"HALVING"},
                 true},
        CodeCase{
            "TextArgument", std::string(kGcd) + "A = GCD(12, 8)\nB = GCD(\"12\", 8)\n", {"GCD"}},
        CodeCase{"PastTheBudget",
                 std::string(kGcd) +
                     "FUNCTION SPIN(N)\n  C = 0 MOD 2\n  WHILE C < N\n    C = C + 1 MOD 2\n  "
                     "WEND\n  SPIN = C\nEND FUNCTION\nA = GCD(21, 14)\nB = SPIN(80000)\n",
                 {"GCD", "SPIN"}}));

}  // namespace
}  // namespace velto::core::test
