// FOR bodies run from register code when they can. Each program here runs once on the tree
// walker alone and once with register code; the variables and the errors (with their
// positions) must be the same, and the loops that the code covers must have been compiled.
#include <chrono>
#include <thread>

#include "register_code_fixture.hpp"
#include "veltocore/eval/walker/program_thread.hpp"

namespace velto::core::test {
namespace {

struct BodyCase {
    std::string name;
    std::string program;
    bool compiled;        // the last FOR loop of the program has register code
    bool errors = false;  // the run reports an error
};

const ast::For* last_loop(const ast::Block& block) {
    const ast::For* found = nullptr;
    for (const ast::Statement& statement : block) {
        if (const auto* loop = statement.kind.get_if<ast::For>()) found = loop;
        if (const auto* sub = statement.kind.get_if<ast::SubDef>())
            if (const ast::For* inner = last_loop(sub->body)) found = inner;
        if (const auto* function = statement.kind.get_if<ast::FunctionDef>())
            if (const ast::For* inner = last_loop(function->body)) found = inner;
    }
    return found;
}

class BodyCodeAgrees : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyCodeAgrees, WithTheTreeWalker) {
    const BodyCase& c = GetParam();
    const BothWays runs = run_both_ways(c.program);
    const Outcome& reference = runs.reference;
    const Outcome& outcome = runs.outcome;
    EXPECT_EQ(outcome.variables, reference.variables);
    EXPECT_EQ(outcome.errors, reference.errors);
    if (c.compiled && !c.errors) {
        EXPECT_TRUE(outcome.errors.empty()) << outcome.errors[0];
    }
    const ast::For* loop = last_loop(runs.coded->statements);
    ASSERT_NE(loop, nullptr);
    const ast::EvalCache::Entry* entry = loop->cache.get();
    EXPECT_EQ(entry != nullptr && entry != ast::EvalCache::nothing(), c.compiled);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BodyCodeAgrees,
    ::testing::Values(
        BodyCase{"FloatArithmetic", "S = 0\nFOR I = 1 TO 100\n  S = S + I * 2 - 3 / 4\nNEXT\n",
                 true},
        // Integers wrap; MOD, \ and NOT keep their Integer results.
        BodyCase{"IntegerArithmetic",
                 "K = 7 MOD 4\nM = K\nFOR I = 1 TO 70\n  K = K * 3 + 1\n  M = (M + K) MOD 1000 "
                 "\\ 3\n  N = NOT K - -M\nNEXT\n",
                 true},
        BodyCase{"MixedComparisonsAndLogic",
                 "A = 0\nK = 2 MOD 5\nFOR I = 1 TO 9\n  A = A + (I > K AND I <= 6 OR I = 9) - "
                 "(K <> I)\nNEXT\n",
                 true},
        // Truths stored into variables are the Integers 1 and 0, read back as numbers and as
        // conditions: from Integers, from Floats, through NOT, AND and OR, and into a
        // variable that also takes a Float. (Each variable is there before its loop, whose
        // passes then run whole.)
        BodyCase{"ComparisonStored",
                 "S = 0\nF = 0\nFOR I = 1 TO 3000\n  F = (I MOD 2 = 0)\n  S = S + F\nNEXT\n", true},
        BodyCase{"NegationStored",
                 "F = 0\nS = 0\nFOR I = 1 TO 3000\n  F = NOT F\n  S = S + F\nNEXT\n", true},
        BodyCase{"TruthsStored",
                 "F = 0\nE = 0\nG = 0\nH = 0\nL = 0\nC = 0\nX = 0.25\nM = 0\nFOR I = 1 TO 3000\n  "
                 "K = I MOD 12 + 1\n"
                 "  F = NOT F\n  E = (K MOD 3 = 0)\n  G = K > 4 AND K < 9 OR K = 11\n"
                 "  H = NOT (K = 3)\n  X = X + 0.5\n  L = X > I / 2 + K\n  M = M + 0.5\n"
                 "  IF K > 6 THEN M = K <= 9\n  IF F THEN C = C + 1\n  IF E THEN C = C + 10\n"
                 "  C = C + G * 100 + H + L\nNEXT\n",
                 true},
        // A wait or a PRINT in a branch of a body ends the pass that meets it there: the rest
        // of the pass runs the per-statement way and the next pass is plain again (beside a
        // variable a pass makes, and after one in an ELSE); one the body runs on every pass
        // keeps the loop on the tree walker.
        // Variables the body makes: the first pass on the tree walker makes them, the passes
        // after it are the code's (at the top level, and a routine's locals); one made on a
        // later pass only keeps the loop on the walker.
        BodyCase{"TemporariesTheBodyMakes",
                 "S = 0\nFOR I = 1 TO 3000\n  T = I * 2\n  U = T MOD 7\n  S = S + T - U\nNEXT\n",
                 true},
        BodyCase{"LocalsTheBodyMakes",
                 "SUB RUNIT(N)\n  S = 0\n  FOR I = 1 TO N\n    T = I * 3\n    S = S + T\n  NEXT\n"
                 "  TOTAL = S + T\nEND SUB\nTOTAL = 0\nCALL RUNIT(2000)\n",
                 true},
        BodyCase{"AVariableMadeOnALaterPass",
                 "S = 0\nFOR I = 1 TO 300\n  IF I = 200 THEN LATE = 5\n  S = S + I + LATE\nNEXT\n",
                 true},
        BodyCase{"APrintInAnElse",
                 "S = 0\nC = 0\nFOR I = 1 TO 3000\n  S = S + I * 2\n  IF I MOD 1000 <> 0 THEN\n"
                 "    C = C + 0.5\n  ELSE\n    PRINT \"at \"; I\n    C = C + 1\n  END IF\n"
                 "  IF I MOD 700 = 0 THEN DELAY 0\n  S = S - 1\nNEXT\n",
                 true},
        BodyCase{"WaitsAndPrintsInBranches",
                 "T = 0\nFOR J = 1 TO 2000\n  DELAY 0\n  T = T + J\nNEXT\nU = 0\n"
                 "FOR K = 1 TO 200\n  U = U + K\n  PRINT U;\nNEXT\nS = 0\nC = 0\n"
                 "FOR I = 1 TO 3000\n  IF I MOD 500 = 0 THEN DELAY 0\n  S = S + I * 2\n"
                 "  IF I MOD 1000 <> 0 THEN\n    C = C + 0.5\n  ELSE\n    PRINT \"at \"; I\n"
                 "    C = C + 1\n  END IF\n  IF I = 2000 THEN YIELD\n  NEW = S MOD 7\nNEXT\n",
                 true},
        // Comparisons added up stay Integers; conditions over Floats give the same truth.
        BodyCase{"ComparisonsAsNumbers",
                 "X = 2.5\nR = 0\nQ = 0\nFOR I = 1 TO 3\n  R = (X > I) + (X < 5)\n  IF X > I AND "
                 "NOT X = 3 OR SQR(X) > 9 THEN Q = Q + 1\nNEXT\n",
                 true},
        BodyCase{"IfElse",
                 "A = 0\nB = 0\nFOR I = 1 TO 20\n  IF I MOD 3 = 0 THEN A = A + 1 ELSE B = B + I\n"
                 "  IF A > 2 THEN\n    IF B > 40 THEN B = B - 1\n    A = A - 2\n  END IF\nNEXT\n",
                 true},
        // ABS is one of them (on a Float; more in branch_code_test.cpp).
        BodyCase{"FloatBuiltins",
                 "T = 0\nX = 0.3\nFOR J = 1 TO 50\n  T = T + SIN(X * J) * SQR(J + X) - ABS(-J)\n"
                 "NEXT\n",
                 true},
        BodyCase{"FloatBuiltinsCompiled",
                 "T = 0\nX = 0.3\nFOR J = 1 TO 50\n  T = T + SIN(X * J) * SQR(J + X)\nNEXT\n",
                 true},
        // Float statements of every operator, NaN in comparisons (SQR of a negative), more
        // constants than a statement keeps in its own values, and a float cell index.
        BodyCase{"FloatOperators",
                 "DIM A(40) AS FLOAT\nN = SQR(-1)\nX = 0.5\nS = 0\nC = 0\nFOR I = 1 TO 30\n"
                 "  S = S - -X * I / 4 + (I >= 3) - (I <= 2) + (X <> I) * 2\n"
                 "  C = C + (N < I) + (N > I) + (N = N) + (N <> N) + (NOT X = I)\n"
                 "  IF X * I > 7 AND NOT X * I > 12 OR N = 1 THEN C = C + 0.25\n"
                 "  A(I * 0.5 + 1) = X * I\n"
                 "  S = S + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 + "
                 "17 + 18\nNEXT\nA3 = A(3)\n",
                 true},
        // More constants than a loop keeps places for: the statements past them run their
        // instructions instead, one at a time.
        BodyCase{"ManyConstants",
                 "S = 0\nFOR I = 1 TO 3\n  S = S + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + "
                 "12 + 13 + 14 + 15 + 16 + 17 + 18 + 19 + 20\n"
                 "  S = S - 21.5 - 22.5 - 23.5 - 24.5 - 25.5 - 26.5 - 27.5 - 28.5 - 29.5 - 30.5 - "
                 "31.5 - 32.5 - 33.5 - 34.5 - 35.5 - 36.5 - 37.5 - 38.5 - 39.5 - 40.5\n  S = S * 2 "
                 "+ 1\nNEXT\n",
                 true},
        // Operands that hold Integers in some passes and Floats in others, both ways round.
        BodyCase{"KindsChangeWithinTheLoop",
                 "K = 1 MOD 2\nX = 0.5\nS = 0\nFOR I = 1 TO 12\n  S = S + K * X\n"
                 "  IF I = 4 THEN K = K + 0.5\n  IF I = 8 THEN K = 3 MOD 5\n"
                 "  IF I = 6 THEN X = 2 MOD 3\nNEXT\n",
                 true},
        // A float division by zero in a float statement is reported at its position.
        BodyCase{"FloatDivisionByZero",
                 "Z = 0.0\nX = 1.5\nR = 0\nFOR I = 1 TO 5\n  R = R + X * I\n"
                 "  IF I = 2 THEN R = X / Z\nNEXT\n",
                 true, true},
        // The loop variable changed by the body, and a loop that never runs its body.
        BodyCase{"LoopVariableWritten",
                 "S = 0\nFOR Q = 5 TO 1\n  S = 1\nNEXT\nFOR I = 1 TO 10\n  I = I + 1\n  S = S + "
                 "I\nNEXT\n",
                 true},
        // The one Integer quotient that does not fit is reported.
        BodyCase{"IntegerOverflow",
                 "K = 1 MOD 2\nFOR I = 1 TO 63\n  K = K + K\nNEXT\nNEG = -(1 MOD 2)\nR = 0\nFOR "
                 "I = 1 TO 2\n  R = K \\ NEG\nNEXT\n",
                 true, true},
        // MOD and \ among Floats: their Integer is taken beside a Float, in a division, in
        // a condition and as a cell's index; kept alone, beside another Integer or negated it
        // stays an Integer. Operands past 2^53, NaN and negative ones, and a zero divisor
        // reported at its statement.
        BodyCase{"WholeDivisionAmongFloats",
                 "DIM A(30) AS FLOAT\nK = 7 MOD 10\nN = SQR(-1)\nBIG = 9007199254740990\n"
                 "S = 0\nC = 0\nM = 0\nP = 0\nQ = 0\nR = 0\nFOR I = 1 TO 29\n  A(I) = A(I - 1) + I "
                 "MOD 13 + (I * 1.5) \\ 4\n"
                 "  S = S + (0 - I * 2.5) MOD 7 / 2 + (BIG + I * 2) MOD 1000 * 0.5\n"
                 "  IF I \\ 3 = 2 OR I MOD 5 THEN C = C + 1\n  A(I MOD 7 + 0.5) = A(I) + N MOD 3\n"
                 "  M = I MOD 4\n  P = I MOD 4 + K\n  Q = I MOD 3 + I \\ 2\n  R = -(I \\ 3)\n"
                 "NEXT\nA5 = A(5)\n",
                 true},
        BodyCase{"ModByZero", "R = 0\nFOR I = 1 TO 4\n  R = R + 10 MOD (I - 3) * 0.5\nNEXT\n", true,
                 true},
        BodyCase{"WholeQuotientByZero",
                 "R = 0\nFOR I = 1 TO 4\n  R = R + 10 \\ (I - 3.5 + 0.5) * 0.5\nNEXT\n", true,
                 true},
        // Cells: read, written, counted, and out of range at both ends.
        BodyCase{"Cells",
                 "DIM A(20) AS INTEGER\nC = 0\nFOR I = 2 TO 19\n  IF A(I) = 0 THEN C = C + 1\n "
                 " A(I) = I * 2.5\n  A(I - 1) = A(I) + A(I - 1)\nNEXT\n",
                 true},
        // Integer cells read beside Floats and in divisions and conditions are taken as their
        // doubles; two Integers meeting keep Integer arithmetic (wrapping) and an exact
        // comparison, also past 2^53, and a copy or a negation keeps the Integer.
        BodyCase{"IntegerCellsBesideFloats",
                 "DIM A(8) AS INTEGER\nK = 1 MOD 2\nFOR I = 1 TO 62\n  K = K + K\nNEXT\n"
                 "A(1) = K + (1 MOD 2)\nA(2) = K\nA(3) = 7 MOD 10\nA(4) = -(5 MOD 10)\n"
                 "S = 0\nT = 0\nC = 0\nQ = 0\nN = 0\nM = 0\nD = 0\nFOR I = 1 TO 5\n"
                 "  S = S + A(I) * 0.5 + A(I) / 4\n  IF I < 4 THEN S = S - 3 / A(I + 1)\n  T = "
                 "A(I) + A(I + 1)\n"
                 "  IF A(I) = 0 OR A(I) > 2 THEN C = C + 1\n  IF A(I) = A(1) THEN Q = Q + 1\n"
                 "  IF A(I) < 9.5 AND NOT A(I) THEN D = D + 0.5\n  N = -A(I) + 1\n"
                 "  M = A(I)\nNEXT\n",
                 true},
        // Integer variables the same way, with one past 2^53 beside a Float and an Integer.
        BodyCase{"IntegerVariablesBesideFloats",
                 "K = 7 MOD 10\nM = 3 MOD 10\nH = 1 MOD 2\nFOR I = 1 TO 54\n  H = H + H\nNEXT\n"
                 "H = H + (1 MOD 2)\nS = 0\nC = 0\nFOR I = 1 TO 4\n"
                 "  S = S + K * 0.5 + K / 3 - (M * I - 1) / 2\n  IF K > 2.5 AND M THEN C = C + 1\n"
                 "  T = K + M\n  U = K * I\n  IF H = H + 0.0 THEN C = C + 10\n"
                 "  IF H - 1 = H + 0.0 THEN C = C + 100\n  N = K\n  Q = -K + 0.5\nNEXT\n",
                 true},
        // Floats stored into Integer cells (fractions, negatives, huge, NaN) make them Floats,
        // as the general store does; a mark-and-count sieve over such cells.
        BodyCase{"FloatsIntoIntegerCells",
                 "DIM A(12) AS INTEGER\nFOR I = 1 TO 6\n  A(I) = I * 2.5 - 8\nNEXT\n"
                 "FOR I = 7 TO 9\n  A(I) = I * 1000000 * 1000000 * 1000000 * 1000000 * "
                 "1000000\nNEXT\nA(10) = 5 MOD 7\n"
                 "FOR I = 10 TO 11\n  A(I) = SQR(-I)\nNEXT\nS = 0\nFOR I = 0 TO 12\n"
                 "  IF A(I) <> 0 THEN S = S + 1\nNEXT\nA0 = A(0)\nA1 = A(1)\nA3 = A(3)\n"
                 "A8 = A(8)\nA10 = A(10)\nA12 = A(12)\nDIM P(60) AS INTEGER\nC = 0\n"
                 "FOR I = 2 TO 7\n  IF P(I) = 0 THEN\n    FOR J = I * I TO 59 STEP I\n"
                 "      P(J) = 1\n    NEXT\n  END IF\nNEXT\nFOR I = 2 TO 59\n"
                 "  IF P(I) = 0 THEN C = C + 1\nNEXT\n",
                 true},
        // A cell that turns into a text between two runs of the loop, and an Integer variable
        // that turns into a Float within one.
        BodyCase{"KindsChangeBetweenRuns",
                 "DIM A(4) AS INTEGER\nS = 0\nK = 2 MOD 3\nSUB ADD_UP()\n  FOR I = 0 TO 3\n"
                 "    S = S + A(I) * 2\n    IF I = 1 THEN K = K + 0.5\n    S = S + K\n"
                 "  NEXT\nEND SUB\nCALL ADD_UP()\nA(2) = \"t\"\nCALL ADD_UP()\n",
                 true},
        // A statement replaces the array that the one before read a cell of: the cell
        // found there is not used again, and the read of a number's cell is reported.
        BodyCase{"ArrayReplacedWithinAPass",
                 "DIM A(3) AS FLOAT\nA(1) = 2.5\nS = 0\nT = 0\nFOR I = 1 TO 2\n"
                 "  S = S + A(1)\n  A = 0.5\n  T = T + A(1)\nNEXT\n",
                 true, true},
        // Cells of two indices: read and written from their neighbours with Integer and
        // Float cells, fractional indices, reads outside the dimensions and with the wrong
        // number of indices (all 0), a MOD result stored.
        BodyCase{
            "CellsOfTwoIndices",
            "DIM G(6, 5) AS FLOAT\nDIM H(4, 4) AS INTEGER\nDIM A(3) AS FLOAT\nS = 0\n"
            "FOR R = 1 TO 3\n  FOR Y = 1 TO 4\n    FOR X = 1 TO 5\n"
            "      G(X, Y) = (G(X - 1, Y) + G(X, Y - 1) + X * 0.5 + Y) MOD 100\n"
            "      S = S + G(X + 1.75, Y - 0.5) + G(X, 9) + G(X) + A(1, 2)\n"
            "      H(X MOD 4, Y - 1) = H(X MOD 4, Y - 1) + X * 1.5\n    NEXT\n  NEXT\nNEXT\n"
            "G22 = G(2, 2)\nH13 = H(1, 3)\nT = 0\nFOR X = 0 TO 6\n  T = T + G(X, 2) + H(X, X)\n"
            "NEXT\n",
            true},
        // Integers meeting in + - * run in doubles where the result is taken beside a Float, in
        // a condition or as an index, and give way where they would leave the exact range (a
        // product past 2^53, a variable past 2^53); a sum of two Integers that is kept stays
        // an Integer.
        BodyCase{
            "IntegersMeetingInDoubles",
            "DIM H(6, 6) AS INTEGER\nK = 1 MOD 2\nFOR I = 1 TO 30\n  K = K + K\nNEXT\nK = K + (1 "
            "MOD 2)\n"
            "B = 1 MOD 2\nFOR I = 1 TO 53\n  B = B + B\nNEXT\nB = B + (1 MOD 2)\nM = 1 MOD 2\n"
            "S = 0\nT = 0\nC = 0\nW = 0\nV = 0\nU = 0\nFOR Y = 1 TO 5\n  FOR X = 1 TO 5\n"
            "    H(X, Y) = (H(X - 1, Y) + H(X, Y - 1) + X + Y) MOD 1000\n  NEXT\nNEXT\n"
            "FOR X = 1 TO 5\n  S = S + (H(X, 2) + H(2, X)) * 0.5 + (H(X, 3) - M * H(3, X)) / 2\n"
            "  IF H(X, 1) = H(1, X) AND H(X, 4) - H(4, X) < 3 THEN C = C + 1\n"
            "  T = H(X, X) + H(X, 1)\n  W = W + (K * K - (K * K - M)) * 0.5\n  V = V + (B - M) * "
            "0.5\n"
            "  U = U + H(X MOD 5 + M, 2) * 1.5 - H(X, 5) * H(5, X) * 0.25\nNEXT\n",
            true},
        BodyCase{"CellOfTwoWrittenOutOfRange",
                 "DIM G(3, 3) AS FLOAT\nFOR I = 0 TO 5\n  G(1, I) = I\nNEXT\n", true, true},
        BodyCase{
            "CellsOfTwoInARoutine",
            "DIM G(4, 4) AS FLOAT\nSUB FILL(N)\n  FOR I = 0 TO 3\n    G(I, N) = G(I, N - 1) + "
            "I * N\n  NEXT\nEND SUB\nCALL FILL(1)\nCALL FILL(2)\nCALL FILL(3)\nG33 = G(3, 3)\n",
            true},
        BodyCase{"CellWrittenOutOfRange", "DIM A(3) AS FLOAT\nFOR I = 1 TO 5\n  A(I) = I\nNEXT\n",
                 true, true},
        // Cells of other kinds met mid-loop, written and read in a run of passes that found the
        // array's cells before: a text, an object, an array, an Integer.
        BodyCase{
            "OtherCellsMidLoop",
            "DIM A(8) AS FLOAT\nA(3) = \"t\"\nA(5) = {x: 1}\nDIM B(2) AS FLOAT\nA(6) = B\n"
            "A(7) = 4 MOD 5\nFOR I = 0 TO 7\n  A(I) = I * 0.5\nNEXT\nA3 = A(3)\nA5 = A(5)\n"
            "A7 = A(7)\nA(2) = \"u\"\nA(4) = 3 MOD 4\nC = 0\nFOR I = 0 TO 7\n"
            "  IF A(I) = 0 THEN C = C + 1\nNEXT\nS = 0\nFOR I = 0 TO 7\n  S = S + A(I)\nNEXT\n",
            true},
        // Indices that are no plain cell index: fractions below zero and above (truncated as
        // the general store does), NaN, one past the end, huge ones both ways, going down.
        BodyCase{"CellIndicesAtTheEdges",
                 "DIM A(6) AS FLOAT\nFOR I = -0.75 TO 5.5 STEP 0.5\n  A(I) = A(I) + I\nNEXT\n"
                 "N = SQR(-1)\nFOR I = 1 TO 2\n  A(N) = A(N) + I\nNEXT\nC = 0\n"
                 "FOR I = 5.9 TO -0.9 STEP -0.25\n  IF A(I) > 1 THEN C = C + 1\n  A(I) = C\nNEXT\n"
                 "A0 = A(0)\nA5 = A(5)\nFOR I = 1 TO 3\n  A(I * 1000000 * 1000000 * 1000000 * "
                 "1000000) = 1\n"
                 "NEXT\n",
                 true, true},
        BodyCase{"CellReadPastTheEndMidLoop",
                 "DIM A(100) AS INTEGER\nC = 0\nFOR I = 0 TO 120\n  IF A(I) = 0 THEN C = C + 1\n"
                 "NEXT\n",
                 true},
        BodyCase{"CellWrittenBelowZeroMidLoop",
                 "DIM A(100) AS INTEGER\nFOR J = 99 TO -5 STEP -3\n  A(J) = 1\nNEXT\n", true, true},
        // The array a run of passes holds replaced by a number within a pass, while another
        // variable keeps it: what follows reads and writes the number, not the array.
        BodyCase{"HeldArrayReplacedWithinAPass",
                 "DIM A(3) AS FLOAT\nA(1) = 2.5\nB = A\nS = 0\nT = 0\nFOR I = 1 TO 2\n"
                 "  A(1) = A(1) + I\n  S = S + A(1)\n  A = 0.5\n  A(2) = I\n  T = T + A(2)\n"
                 "NEXT\nB1 = B(1)\nB2 = B(2)\n",
                 true, true},
        // The array a run of passes holds replaced by another array and by a number, between
        // passes and within one.
        BodyCase{"ArrayReplacedMidLoop",
                 "DIM A(10) AS FLOAT\nDIM B(12) AS FLOAT\nB(1) = 9\nS = 0\nFOR I = 0 TO 9\n"
                 "  A(I) = I\n  IF I = 4 THEN A = B\n  S = S + A(1)\nNEXT\nDIM A(10) AS FLOAT\n"
                 "FOR I = 0 TO 9\n  A(I) = I\n  IF I = 6 THEN A = 2.5\nNEXT\nR = A\nB3 = B(3)\n",
                 true},
        BodyCase{"ArrayRedimmedBetweenRuns",
                 "S = 0\nSUB MARK(N)\n  FOR J = 0 TO 9\n    A(J) = J\n    S = S + A(J)\n  NEXT\n"
                 "END SUB\nDIM A(20) AS FLOAT\nCALL MARK(1)\nDIM A(5) AS FLOAT\nCALL MARK(2)\n"
                 "DIM A(4, 4) AS FLOAT\nCALL MARK(3)\n",
                 true, true},
        // Two arrays in one pass, each a cell at a time, and a local array that hides a
        // global one while the global is written.
        BodyCase{"CellsOfTwoFloatArrays",
                 "DIM A(12) AS FLOAT\nDIM B(12) AS INTEGER\nFOR I = 0 TO 10\n  A(I) = I * 1.5\n"
                 "  B(I) = A(I) + B(I - 0.5) * 2\n  IF B(I) > A(I) THEN A(I + 1) = B(I)\nNEXT\n"
                 "B5 = B(5)\nA6 = A(6)\n",
                 true},
        BodyCase{"LocalArrayBesideAGlobal",
                 "A = 1.5\nT = 0\nSUB FILL()\n  DIM A(5) AS FLOAT\n  FOR I = 0 TO 4\n"
                 "    A(I) = I + T\n    T = T + A(I)\n  NEXT\n  R = A(4)\nEND SUB\nCALL FILL()\n",
                 true},
        // An IF on each comparison, NaN beside numbers, with and without an ELSE, and on a
        // value that is no comparison.
        BodyCase{"IfOnEachComparison",
                 "N = SQR(-1)\nX = 2.5\nC = 0\nD = 0\nFOR I = 1 TO 4\n"
                 "  IF X < I THEN C = C + 1 ELSE D = D + 1\n  IF X <= I THEN C = C + 2\n"
                 "  IF X > I THEN C = C + 4 ELSE D = D + 2\n  IF X >= I THEN C = C + 8\n"
                 "  IF X = I - 0.5 THEN C = C + 16 ELSE D = D + 4\n  IF X <> I THEN C = C + 32\n"
                 "  IF N = N THEN C = C + 64 ELSE D = D + 8\n  IF N <> N THEN C = C + 128\n"
                 "  IF N < I OR N >= I THEN C = C + 256\n  IF N THEN D = D + 16\n"
                 "  IF X - 2.5 THEN D = D + 32 ELSE C = C + 512\nNEXT\n",
                 true},
        // The budget runs out in a run of passes that store into cells and branch on them.
        BodyCase{"StatementBudgetInCellPasses",
                 "DIM A(10) AS INTEGER\nC = 0\nFOR I = 1 TO 150000\n  A(3) = I\n"
                 "  IF A(3) > 2 THEN C = C + 1\nNEXT\n",
                 true, true},
        BodyCase{"StatementBudgetInOneStorePasses",
                 "DIM A(10) AS INTEGER\nFOR I = 1 TO 150000\n  A(5) = I\nNEXT\n", true, true},
        BodyCase{"CellReadOutOfRange",
                 "DIM A(3) AS FLOAT\nS = 0\nFOR I = 1 TO 5\n  S = S + A(I)\nNEXT\n", true},
        // A(I) on an Object is a member keyed by the index's text; on a number it makes one.
        BodyCase{"CellsOfOtherKinds",
                 "D = {a: 1}\nN = 0\nFOR I = 1 TO 3\n  D(I) = I * 2\n  N(I) = D(I) + 1\nNEXT\n",
                 true},
        // Members of objects in cells and in variables; a member of a cell that holds no
        // Object is dropped.
        BodyCase{"CellMembers",
                 "DIM ENT(5) AS OBJECT\nFOR I = 0 TO 4\n  ENT(I) = {x: I, vx: 2 - I}\nNEXT\nFOR I "
                 "= 0 TO "
                 "6\n  ENT(I MOD 5).x = ENT(I MOD 5).x + ENT(I MOD 5).vx\n  IF ENT(I MOD 5).x < 0 "
                 "OR ENT(I MOD "
                 "5).x > 3 THEN ENT(I MOD 5).vx = -ENT(I MOD 5).vx\nNEXT\nX0 = ENT(0).x\nX1 = "
                 "ENT(1).vx\n",
                 true},
        BodyCase{"VariableMembers",
                 "P = {x: 0.5}\nFOR I = 0 TO 6\n  P.x = P.x + I\n  P.y = I\nNEXT\nPY = P.y\n",
                 true},
        // A member missing at first is added; a member of a cell that holds no Object is
        // dropped.
        BodyCase{"MembersOfOtherKinds",
                 "DIM ENT(5) AS OBJECT\nENT(4) = {x: 1}\nDIM N(2) AS FLOAT\nFOR I = 0 TO 6\n  "
                 "N(1).x = I\n  ENT(4).w = ENT(4).x + I\nNEXT\nW = ENT(4).w\nNX = N(1)\n",
                 true},
        // Each read of a member site tries where it found the member last: objects whose
        // members lie in other orders, gain members (past the size that indexes them) or
        // lose one to a replacement, and a member whose kind changes all read the same.
        BodyCase{"MembersInOtherPlaces",
                 "DIM ENT(4) AS OBJECT\nENT(0) = {x: 1, vx: 2}\nENT(1) = {vx: 3, x: 4}\nENT(2) "
                 "= {a: 0, b: 0, c: 0, d: 0, e: 0, f: 0, g: 0, h: 0, i: 0, vx: 5, x: 6}\nENT(3) = "
                 "{x: 7, vx: 1}\nS = 0\nSUB MOVE_ALL()\n  FOR I = 0 TO 3\n    ENT(I).x = "
                 "ENT(I).x + ENT(I).vx\n    S = S + ENT(I).x\n  NEXT\nEND SUB\nCALL "
                 "MOVE_ALL()\nENT(1) = {q: 1, x: 1, vx: -1}\nENT(0).k = 1\nENT(2).vx = 2 MOD "
                 "5\nCALL MOVE_ALL()\nENT(1) = {x: 5, q: 2, vx: 1}\nCALL MOVE_ALL()\nENT(3).vx "
                 "= \"t\"\nCALL MOVE_ALL()\nX0 = ENT(0).x\nX1 = ENT(1).x\nX2 = ENT(2).x\nX3 = "
                 "ENT(3).x\n",
                 true, true},
        // One statement reads two arrays and writes a cell it did not read last, or another
        // cell of the array it read: each store finds its own cell.
        BodyCase{"CellsOfTwoArrays",
                 "DIM ENT(4) AS OBJECT\nDIM OTHER(4) AS OBJECT\nFOR I = 0 TO 3\n  ENT(I) = {x: "
                 "I, vx: 1}\n  OTHER(I) = {x: 10 * I, vx: 5}\nNEXT\nFOR I = 0 TO 2\n  ENT(I).x "
                 "= ENT(I).vx + OTHER(I).x\n  OTHER(I + 1).vx = OTHER(I).vx + ENT(I).x\n  "
                 "ENT(I).vx = ENT(I + 0.5).vx + ENT(I + 1).x\nNEXT\nA0 = ENT(0).x\nA1 = "
                 "ENT(1).vx\nB1 = OTHER(1).x\nB2 = OTHER(2).vx\nB3 = OTHER(3).vx\n",
                 true},
        // A missing member and a cell out of range are reported at the same place.
        BodyCase{"MissingMemberAndCell",
                 "DIM ENT(2) AS OBJECT\nENT(0) = {x: 1, vx: 2}\nENT(1) = {x: 1}\nS = 0\nFOR I = "
                 "0 TO 2\n  S = S + ENT(I).vx\nNEXT\n",
                 true, true},
        // A FUNCTION named like the array is called, not indexed (its code run from the loop's).
        BodyCase{"RoutineNamedLikeACell",
                 "FUNCTION F(X)\n  RETURN X * 3\nEND FUNCTION\nS = 0\nFOR I = 1 TO 3\n  S = S + "
                 "F(I)\nNEXT\n",
                 true},
        // A division by zero is reported once at its statement; the run ends there.
        BodyCase{"DivisionByZero",
                 "Z = 0\nR = 0\nFOR I = 1 TO 5\n  R = R + I\n  IF I = 3 THEN R = 1 / Z\n  R = R "
                 "* 2\nNEXT\n",
                 true, true},
        // Operands that are not numbers go the tree walker's way, statement by statement.
        BodyCase{"TextOperands",
                 "T = \"ab\"\nN = 0\nFOR I = 1 TO 3\n  T = T + I\n  N = N + 1\nNEXT\n", true},
        BodyCase{"ArrayOperand",
                 "DIM L(3) AS INTEGER\nN = 0\nFOR I = 1 TO 3\n  N = N + 1\n  N = L + 1\nNEXT\n",
                 true},
        // A variable written before it exists is made by the tree walker.
        BodyCase{"NewVariable", "FOR I = 1 TO 4\n  FRESH = FRESH + I\nNEXT\n", true},
        BodyCase{"ConstantTarget",
                 "CONST LIMIT = 3\nFOR I = 1 TO 2\n  LIMIT = I\nNEXT\nAFTER = 1\n", true, true},
        // More statements than the budget allows between two yields.
        BodyCase{"StatementBudget", "S = 0\nFOR I = 1 TO 120000\n  S = S + 1\nNEXT\n", true, true},
        // The budget runs out within a pass of four statements, at the last, within the IF
        // and at the first (as the statements before the loop shift the count): the error
        // comes at that statement.
        BodyCase{"StatementBudgetAtTheLast",
                 "S = 0\nT = 0\nU = 0\nFOR I = 1 TO 50000\n  S = S + 1\n"
                 "  IF S > 0 THEN T = T + 1\n  U = U + 1\nNEXT\n",
                 true, true},
        BodyCase{"StatementBudgetWithinAnIf",
                 "S = 0\nT = 0\nU = 0\nV = 0\nFOR I = 1 TO 50000\n  S = S + 1\n"
                 "  IF S > 0 THEN T = T + 1\n  U = U + 1\nNEXT\n",
                 true, true},
        BodyCase{"StatementBudgetAtTheFirst",
                 "S = 0\nT = 0\nU = 0\nV = 0\nW = 0\nX = 0\nFOR I = 1 TO 50000\n"
                 "  S = S + 1\n  IF S > 0 THEN T = T + 1\n  U = U + 1\nNEXT\n",
                 true, true},
        // An error right after a routine whose last statements ran in a loop is reported where
        // the tree walker's run stood then.
        BodyCase{"ErrorAfterALoopInARoutine",
                 "S = 0\nFUNCTION F(N)\n  FOR I = 1 TO N\n    S = S + I\n    S = S * 1\n  NEXT\n"
                 "END FUNCTION\nDIM B(2) AS FLOAT\nB(F(3) + 5) = 1\n",
                 true, true},
        // Dynamic scoping: the callee's loop reads the caller's local and the parameter, and
        // writes the existing global where there is one, as the tree walker does.
        BodyCase{"CallersScopes",
                 "G = 100\nR = 0\nSUB INNER(G)\n  FOR I = 1 TO 4\n    G = G + I\n    C = C + "
                 "G\n  NEXT\nEND SUB\nSUB OUTER()\n  C = 1\n  CALL INNER(5)\n  R = C\nEND "
                 "SUB\nCALL OUTER()\n",
                 true},
        // A FUNCTION takes a builtin's name between two runs of the loop: the second run calls
        // the FUNCTION.
        BodyCase{
            "BuiltinNameTaken",
            "T = 0\nSUB ADD_ROOTS()\n  FOR J = 1 TO 3\n    T = T + SQR(J)\n  NEXT\nEND SUB\n"
            "CALL ADD_ROOTS()\nFUNCTION SQR(X)\n  RETURN 100\nEND FUNCTION\nCALL ADD_ROOTS()\n",
            true},
        // Statements the code does not cover keep the whole body on the tree walker.
        BodyCase{"OtherStatements",
                 "S = 0\nFOR I = 1 TO 5\n  S = S + I\n  DIM Q(S) AS INTEGER\nNEXT\n", false},
        // ELSEIF clauses are chained tests of the code (more in branch_code_test.cpp).
        BodyCase{"ElseIf",
                 "S = 0\nFOR I = 1 TO 5\n  IF I = 1 THEN\n    S = 1\n  ELSEIF I = 2 THEN\n    S = "
                 "2\n  END IF\nNEXT\n",
                 true}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

// WHILE bodies run from the same code, the condition on the tree walker before each pass.
const ast::While* first_while(const ast::Block& block) {
    for (const ast::Statement& statement : block) {
        if (const auto* loop = statement.kind.get_if<ast::While>()) return loop;
        const ast::Block* inner = nullptr;
        if (const auto* sub = statement.kind.get_if<ast::SubDef>()) inner = &sub->body;
        if (const auto* function = statement.kind.get_if<ast::FunctionDef>())
            inner = &function->body;
        if (const auto* loop = statement.kind.get_if<ast::For>()) inner = &loop->body;
        if (inner)
            if (const ast::While* found = first_while(*inner)) return found;
    }
    return nullptr;
}

class WhileCodeAgrees : public ::testing::TestWithParam<BodyCase> {};

TEST_P(WhileCodeAgrees, WithTheTreeWalker) {
    const BodyCase& c = GetParam();
    const BothWays runs = run_both_ways(c.program);
    const Outcome& reference = runs.reference;
    const Outcome& outcome = runs.outcome;
    EXPECT_EQ(outcome.variables, reference.variables);
    EXPECT_EQ(outcome.errors, reference.errors);
    EXPECT_EQ(outcome.friendly, reference.friendly);
    EXPECT_EQ(outcome.statements, reference.statements);
    EXPECT_EQ(!reference.errors.empty(), c.errors);
    const ast::While* loop = first_while(runs.coded->statements);
    ASSERT_NE(loop, nullptr);
    const ast::EvalCache::Entry* entry = loop->cache.get();
    EXPECT_EQ(entry != nullptr && entry != ast::EvalCache::nothing(), c.compiled);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WhileCodeAgrees,
    ::testing::Values(
        // Objects in an array updated in a SUB: the counter is the caller's global, found
        // through the SUB's scope; a halving by \ and a branch.
        BodyCase{
            "ObjectsInASub",
            "DIM B(5) AS OBJECT\nFOR I = 0 TO 4\n  B(I) = {y: I * 90, vy: 0}\nNEXT\n"
            "SUB PHYSICS()\n  I = 0\n  WHILE I < 5\n    B(I).vy = B(I).vy + 1\n"
            "    B(I).y = B(I).y + B(I).vy\n    IF B(I).y > 400 THEN\n      B(I).y = 400\n"
            "      B(I).vy = 0 - B(I).vy \\ 2\n    END IF\n    I = I + 1\n  WEND\nEND SUB\n"
            "FOR F = 1 TO 40\n  CALL PHYSICS()\nNEXT\nY0 = B(0).y\nY4 = B(4).y\nV4 = B(4).vy\n",
            true},
        // A routine's own local and its parameter, recursion into the same loop from a CALL in
        // a branch (the tree walker's, after which the loop finds its variables again), and a
        // caller's local the callee writes.
        BodyCase{"LocalsAndRecursion",
                 "R = 0\nSUB COUNT(N)\n  K = 0\n  WHILE K < N\n    K = K + 1\n    T = T + K\n"
                 "    IF K = 2 AND N > 2 THEN CALL COUNT(N - 2)\n  WEND\n  R = R + K\nEND SUB\n"
                 "SUB OUTER()\n  T = 0\n  CALL COUNT(6)\n  OUT = T\nEND SUB\nOUT = 0\n"
                 "CALL OUTER()\n",
                 true},
        // A truth stored in a WHILE body that its condition reads.
        BodyCase{"TruthInTheCondition",
                 "GOING = 1\nI = 0\nS = 0\nWHILE GOING\n  I = I + 1\n  S = S + I\n"
                 "  GOING = S < 2000000 AND I <> 1700\nWEND\n",
                 true},
        // Variables the body makes: the first pass on the tree walker makes them, the passes
        // after it are the code's (at the top level, a routine's locals), also after a pass
        // handed over; one made on a later pass only keeps the loop on the walker.
        BodyCase{"TemporariesTheBodyMakes",
                 "S = 0\nI = 0\nWHILE I < 3000\n  I = I + 1\n  T = I * 2\n  U = T MOD 7\n"
                 "  S = S + T - U\n  IF I = 1500 THEN S = S + 0.5\nWEND\n",
                 true},
        BodyCase{"LocalsTheBodyMakes",
                 "SUB RUNIT(N)\n  S = 0\n  I = 0\n  WHILE I < N\n    I = I + 1\n    T = I * 3\n"
                 "    S = S + T\n  WEND\n  TOTAL = TOTAL + S + T\nEND SUB\nTOTAL = 0\n"
                 "CALL RUNIT(2000)\nCALL RUNIT(7)\n",
                 true},
        BodyCase{"AVariableMadeOnALaterPass",
                 "S = 0\nI = 0\nWHILE I < 300\n  I = I + 1\n  IF I = 200 THEN LATE = 5\n"
                 "  S = S + I + LATE\nWEND\n",
                 true},
        BodyCase{"TopLevelNumbers",
                 "S = 0\nI = 0\nWHILE I < 50 AND S < 1000000\n  S = S + I * 1.5 - I MOD 7\n"
                 "  I = I + 1\nWEND\n",
                 true},
        // Operands change kind mid-loop (an Integer, an array): those statements go to the
        // tree walker and the passes go on.
        BodyCase{
            "KindChangesMidLoop",
            "DIM L(3) AS INTEGER\nS = 0\nN = 0\nI = 0\nWHILE I < 5\n  I = I + 1\n"
            "  S = S + I\n  IF I = 3 THEN S = 2 MOD 3\n  N = N + 1\n  IF I = 4 THEN N = L + 1\n"
            "WEND\n",
            true},
        // The callee's loop writes the caller's local and reads its own parameter.
        BodyCase{"CallersLocal",
                 "C = 100\nR = 0\nSUB INNER(N)\n  K = 0\n  WHILE K < N\n    K = K + 1\n"
                 "    C = C + K\n  WEND\nEND SUB\nSUB OUTER()\n  C = 1\n  K = 0\n  CALL INNER(4)\n"
                 "  R = C + K\nEND SUB\nCALL OUTER()\n",
                 true},
        BodyCase{"DivisionByZeroInTheBody",
                 "Z = 0\nI = 0\nS = 0\nWHILE I < 5\n  I = I + 1\n  S = S + 1 / (I - 3)\nWEND\n",
                 true, true},
        BodyCase{"DivisionByZeroInTheCondition",
                 "Z = 3\nI = 0\nWHILE 1 / Z < 5\n  I = I + 1\n  Z = Z - 1\nWEND\n", true, true},
        BodyCase{"StatementBudget",
                 "S = 0\nT = 0\nI = 0\nWHILE I < 50000\n  S = S + 1\n  IF S > 0 THEN T = T + 1\n"
                 "  I = I + 1\nWEND\n",
                 true, true},
        // A condition that calls one-line FUNCTIONs, which the passes work out in place:
        // either form of result, two calls joined by AND, one inside another's argument, the
        // loop started again by the FOR around it; a result by name with a global of its name
        // (the loop runs on the walker then).
        BodyCase{"ConditionCallsInPlace",
                 "FUNCTION SQ(X)\n  RETURN X * X\nEND FUNCTION\nFUNCTION HALF(X)\n  HALF = X / "
                 "2\nEND FUNCTION\nT = 0\nFOR R = 1 TO 30\n  J = 0\n  WHILE SQ(J) < R * 3 AND "
                 "HALF(J) < 9\n    J = J + 1\n  WEND\n  K = 0\n  WHILE SQ(HALF(K)) < R\n    K = "
                 "K + 0.5\n  WEND\n  T = T + J + K\nNEXT\nHALF = 1\nM = 0\nWHILE HALF(M) < 7\n  "
                 "M = M + 1\nWEND\n",
                 true},
        // Integers in the test and the body, a FUNCTION that calls another (which the walker's
        // arithmetic does not work out in place), inside a SUB on the walker (it makes a
        // text), its locals before the calls' scopes.
        BodyCase{"ConditionCallsGivenIntegers",
                 "FUNCTION SQ(X)\n  RETURN X * X\nEND FUNCTION\nFUNCTION Q4(X)\n  RETURN SQ(X) "
                 "* SQ(X)\nEND FUNCTION\nSUB WALK(N)\n  A = 1\n  B = 2\n  W$ = STR$(N)\n  J = "
                 "N MOD 1000\n  S = 0\n  WHILE Q4(J) < 20000\n    J = J + 1\n    S = S + SQR(J) "
                 "* A + B\n  WEND\n  TOTAL = TOTAL + S + J\nEND SUB\nTOTAL = 0\nFOR R = 1 TO "
                 "20\n  CALL WALK(R)\nNEXT\n",
                 true},
        // A zero divisor inside the FUNCTION, reported at its RETURN; a runaway test meeting
        // the budget at the same statement.
        BodyCase{"ConditionCallsDivideByZero",
                 "FUNCTION D(X)\n  RETURN 10 / X\nEND FUNCTION\nK = 5\nWHILE D(K) < 100\n  K "
                 "= K - 1\nWEND\nAFTER = 1\n",
                 true, true},
        BodyCase{"ConditionCallsRunaway",
                 "FUNCTION SQ(X)\n  RETURN X * X\nEND FUNCTION\nFUNCTION Q4(X)\n  RETURN SQ(X) "
                 "* SQ(X)\nEND FUNCTION\nSUB RUN(N)\n  A = N\n  W$ = STR$(N)\n  J = 0\n  WHILE "
                 "SQ(J) >= 0 AND Q4(J) >= 0\n    J = J + A\n  WEND\nEND SUB\nCALL RUN(1)\n",
                 true, true},
        // A condition that calls a FUNCTION (which could make a variable) and a body with
        // another statement stay on the tree walker.
        BodyCase{"ConditionCalls",
                 "FUNCTION MORE(X)\n  NEW_ONE = X\n  MORE = X < 4\nEND FUNCTION\nI = 0\n"
                 "WHILE MORE(I)\n  I = I + 1\nWEND\n",
                 false},
        BodyCase{"OtherStatements",
                 "I = 0\nWHILE I < 9\n  I = I + 1\n  DIM Q(I) AS INTEGER\nWEND\n", false},
        BodyCase{"PrintsInABranch",
                 "I = 0\nWHILE I < 9\n  I = I + 1\n  IF I MOD 3 = 0 THEN PRINT I;\nWEND\n", true},
        // EXIT WHILE ends the pass where it stands: the body is code.
        BodyCase{"ExitWhile", "I = 0\nWHILE I < 9\n  I = I + 1\n  IF I > 4 THEN EXIT WHILE\nWEND\n",
                 true}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

class BodyCodeRun : public SourceTest {};

TEST_F(BodyCodeRun, AStopFromAnotherThreadEndsALoopOfPlainPasses) {
    run_and_stop_after(
        "S = 0\nT = 0\nDO\n  FOR I = 1 TO 20000\n    S = S + 1\n"
        "    IF S > 5 THEN T = T + 1\n  NEXT\n  DELAY 0\nLOOP\n");
    // The stop came between two statements or two passes: never more than one T behind.
    const std::int64_t s = ended_variable("S").to_i64();
    const std::int64_t t = ended_variable("T").to_i64();
    EXPECT_TRUE(t == s - 5 || t == s - 6) << s << " " << t;
}

TEST(BodyCode, AStopFromAnotherThreadEndsARunOfCellPassesWithinTheLoop) {
    // The program runs on this thread, with no other thread reaching its values, so its
    // passes run back to back with the loop's step and the cells at hand; another thread's
    // stop ends the loop between two passes, each of them whole. A run that the stop finds at
    // the DELAY instead, with no pass under way, is tried again.
    using namespace std::chrono_literals;
    constexpr std::int64_t kCells = 20000;
    std::shared_ptr<const ast::Program> program = parse_program(
        "DIM A(20000) AS FLOAT\nS = 0\nDO\n  FOR I = 0 TO 19999\n    A(I) = A(I) + 1\n"
        "    S = S + 1\n  NEXT\n  DELAY 0\nLOOP\n");
    bool within = false;
    for (int attempt = 0; attempt < 5 && !within; ++attempt) {
        InterpreterOptions options;
        options.system = std::make_shared<RecordingSystemSink>();
        std::shared_ptr<Interpreter> interpreter = Interpreter::create(std::move(options));
        std::thread stopper([&] {
            for (int i = 0; i < 5000 && interpreter->shared().statement_counter.load() < 90000; ++i)
                std::this_thread::sleep_for(1ms);
            interpreter->request_stop();
        });
        (void)run_program_to_end(*program, *interpreter);
        stopper.join();
        const std::int64_t s = interpreter->registry().lookup_for_debugger("S").to_i64();
        const Value cells = interpreter->registry().lookup_for_debugger("A");
        ASSERT_TRUE(cells.is_array());
        // Every pass ran whole: the cells before the stop's place have one more.
        const std::int64_t rounds = s / kCells;
        const std::int64_t place = s % kCells;
        const auto cell = [&](std::int64_t at) {
            return cells.as_array().get(std::span(&at, 1)).value_or(Value()).to_i64();
        };
        EXPECT_EQ(cell(0), rounds + (place > 0 ? 1 : 0));
        EXPECT_EQ(cell(kCells - 1), rounds);
        if (place > 0) {
            EXPECT_EQ(cell(place - 1), rounds + 1);
            EXPECT_EQ(cell(place), rounds);
        }
        within = place != 0;
    }
    EXPECT_TRUE(within);
}

TEST(BodyCode, OneTreeOnTwoInterpretersInTurn) {
    // The code belongs to the first run's variables; the second run uses the tree walker and
    // must see its own.
    const auto program = parse_program("S = 0\nFOR I = 1 TO 10\n  S = S + I * W\nNEXT\n");
    EXPECT_EQ(run_weighted_in_turn(*program), (std::vector<std::string>{"55", "165"}));
}

}  // namespace
}  // namespace velto::core::test
