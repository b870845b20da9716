// Cells of two indices (`G(X, Y)`) read and written in place by loop code. Each program runs on
// the tree walker alone and with the compiled code: the globals (with their kinds), the errors
// with their positions and friendly texts must be the same.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class CellsOfTwoAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CellsOfTwoAgree, WithTheTreeWalker) {
    expect_case_agrees(GetParam());
}

// The grid update of the benchmark, with the cells copied out so that their kinds show.
constexpr const char* kUpdate = "      G(X, Y) = (G(X - 1, Y) + G(X, Y - 1) + X + Y) MOD 10\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, CellsOfTwoAgree,
    ::testing::Values(
        // A write out of range on either side, and below zero, reported at its statement (the
        // second of the body, after a plain pass or more).
        CodeCase{"WrittenPastTheRows",
                 "DIM G(3, 2) AS FLOAT\nS = 0\nFOR X = 0 TO 9\n  S = S + X\n  G(X, 1) = S\nNEXT\n"
                 "AFTER = 1\n",
                 {},
                 true},
        CodeCase{"WrittenPastTheColumns",
                 "DIM G(2, 3) AS FLOAT\nS = 0\nFOR Y = 0 TO 9\n  S = S + Y\n  G(0, Y) = S MOD 7\n"
                 "NEXT\nAFTER = 1\n",
                 {},
                 true},
        CodeCase{"WrittenBelowZero",
                 "DIM G(3, 3) AS FLOAT\nS = 0\nFOR X = 2 TO -3 STEP -1\n  S = S + 1\n"
                 "  G(2, X) = (S + X) MOD 5\nNEXT\n",
                 {},
                 true},
        // Reads outside the dimensions on either side give 0; fractional indices are truncated
        // toward zero on both sides of zero, for reads and writes alike.
        CodeCase{"ReadsOutsideAndFractionalIndices",
                 "DIM G(5, 5) AS FLOAT\nS = 0\nFOR Y = 0 TO 4\n  FOR X = 0 TO 4\n"
                 "    G(X + 0.75, Y - 0.25) = X * 10 + Y + 0.5\n  NEXT\nNEXT\n"
                 "FOR I = 0 TO 6\n  S = S + G(2, I) * 100 + G(I, 1) + G(I - 0.5, I + 0.9) * 1000\n"
                 "NEXT\nT = 0\nFOR I = 1 TO -2 STEP -1\n  T = T + G(I, 2) + G(2, I - 0.5) * "
                 "100\nNEXT\nG00 = G(0, 0)\nG40 = G(4, 0)\nG33 = G(3.99, 3.01)\n"},
        // NaN takes cell 0 as the general conversion gives it; an index past 2^63 either way
        // saturates, out of range (a read gives 0, a write is reported).
        CodeCase{"NaNAndHugeIndicesRead",
                 "DIM G(3, 3) AS FLOAT\nG(0, 2) = 7.5\nG(2, 0) = 2.5\nN = SQR(-1)\n"
                 "B = 1000000.5 * 1000000 * 1000000 * 1000000\nS = 0\nFOR I = 1 TO 4\n"
                 "  S = S + G(N, 2) + G(2, N) * 10 + G(B, 1) + G(1, -B) + G(N, N)\n"
                 "  G(N, I MOD 3) = G(N, I MOD 3) + I\nNEXT\nG01 = G(0, 1)\nG02 = G(0, 2)\n"},
        CodeCase{"HugeIndexWritten",
                 "DIM G(4, 4) AS FLOAT\nB = 1000000.5 * 1000000 * 1000000 * 1000000\n"
                 "FOR I = 1 TO 3\n  G(I, 1) = I\n  G(1, B * (I - 2)) = I\nNEXT\n",
                 {},
                 true},
        // The kinds a cell takes: an Integer array given Floats and kept MOD results, a Float
        // array given a MOD result and then a Float again.
        CodeCase{
            "KindsTheCellsTake",
            "DIM H(5, 5) AS INTEGER\nDIM G(5, 5) AS FLOAT\nFOR Y = 1 TO 4\n  FOR X = 1 TO 4\n"
            "    H(X, Y) = H(X - 1, Y) + X * 0.5\n    G(X, Y) = (G(X - 1, Y) + H(X, Y) + Y) MOD 7\n"
            "    IF X = 2 THEN G(X, Y) = G(X, Y) * 0.5\n    IF Y = 3 THEN H(X, Y) = X MOD 3\n"
            "  NEXT\nNEXT\nH11 = H(1, 1)\nH13 = H(1, 3)\nH44 = H(4, 4)\nG11 = G(1, 1)\n"
            "G21 = G(2, 1)\nG44 = G(4, 4)\n"},
        // Cells that hold no number: a text read in arithmetic (combined the walker's way), a text
        // and an object overwritten by numbers, an array in a cell.
        CodeCase{"TextCellRead",
                 std::string(
                     "DIM G(4, 4) AS FLOAT\nG(2, 1) = \"t\"\nFOR Y = 1 TO 3\n  FOR X = 1 TO 3\n") +
                     kUpdate + "  NEXT\nNEXT\nG31 = G(3, 1)\nG33 = G(3, 3)\n"},
        CodeCase{"CellsOfOtherKindsOverwritten",
                 "DIM G(4, 4) AS FLOAT\nDIM A(2) AS FLOAT\nG(2, 1) = \"t\"\nG(1, 2) = {x: 1}\n"
                 "G(3, 3) = A\nFOR Y = 1 TO 3\n  FOR X = 1 TO 3\n    G(X, Y) = (X * 3 + Y) MOD 5\n"
                 "    G(Y, X) = G(Y, X) + 0.25\n  NEXT\nNEXT\nG21 = G(2, 1)\nG12 = G(1, 2)\n"
                 "G33 = G(3, 3)\n"},
        // The array let go or replaced between and within the loop's runs: a DIM of other
        // dimensions before each run, a number assigned to its variable within a pass, and a
        // DIM inside the body (which the walker runs).
        CodeCase{"ReDimensionedBetweenRuns",
                 std::string("S = 0\nFOR R = 1 TO 3\n  DIM G(R + 2, 5 - R) AS FLOAT\n"
                             "  FOR Y = 1 TO 4 - R\n    FOR X = 1 TO R + 1\n") +
                     kUpdate + "      S = S + G(X, Y) + G(X - 1, Y - 1)\n    NEXT\n  NEXT\nNEXT\n"},
        CodeCase{"ReplacedWithinAPass",
                 "DIM G(3, 3) AS FLOAT\nG(1, 1) = 2.5\nS = 0\nT = 0\nFOR I = 1 TO 2\n"
                 "  S = S + G(1, 1)\n  G(1, I) = S\n  G = 0.5\n  T = T + G(1, 1)\nNEXT\n",
                 {},
                 true},
        CodeCase{"ReDimensionedInTheBody",
                 "DIM G(3, 3) AS FLOAT\nS = 0\nFOR X = 1 TO 6\n  G(X MOD 4, 1) = X\n"
                 "  IF X = 3 THEN DIM G(2, 2) AS FLOAT\n  S = S + G(1, 1)\nNEXT\n",
                 {},
                 true},
        // One array under two names: a write through one is read through the other.
        CodeCase{"SharedByTwoVariables",
                 "DIM G(5, 5) AS FLOAT\nH = G\nS = 0\nFOR Y = 1 TO 4\n  FOR X = 1 TO 4\n"
                 "    G(X, Y) = (H(X - 1, Y) + H(X, Y - 1) + 1) MOD 9\n    S = S + H(X, Y)\n"
                 "  NEXT\nNEXT\nH44 = H(4, 4)\n"},
        // Three arrays of two dimensions and one of one in the same body.
        CodeCase{"ThreeGridsAndALine",
                 "DIM A(5, 5) AS FLOAT\nDIM B(5, 5) AS FLOAT\nDIM C(5, 5) AS INTEGER\nDIM L(5) AS "
                 "FLOAT\n"
                 "FOR Y = 1 TO 4\n  FOR X = 1 TO 4\n    A(X, Y) = A(X - 1, Y) + 1\n"
                 "    B(X, Y) = A(X, Y) + B(X, Y - 1) + L(X)\n    C(X, Y) = (B(X, Y) + C(X - 1, "
                 "Y)) MOD 11\n"
                 "    L(X) = L(X) + C(X, Y)\n  NEXT\nNEXT\nA44 = A(4, 4)\nB44 = B(4, 4)\n"
                 "C44 = C(4, 4)\nL4 = L(4)\n"},
        // The array's variable written by the CALL of a SUB with slot code (a BYREF parameter),
        // and a cell passed BYREF.
        CodeCase{"VariableWrittenByACall",
                 "SUB SETV(BYREF P)\n  P = 0.5\nEND SUB\nDIM G(3, 3) AS FLOAT\nS = 0\nQ = 0\n"
                 "FOR I = 1 TO 3\n  G(I, 1) = G(I - 1, 1) + I\n  S = S + G(I, 1)\n"
                 "  IF I = 2 THEN CALL SETV(G)\n  CALL SETV(Q)\nNEXT\n",
                 {},
                 true},
        CodeCase{"CellPassedByReference",
                 "SUB BUMP(BYREF V)\n  V = V + 1\nEND SUB\nDIM G(4, 4) AS FLOAT\nFOR I = 1 TO 3\n"
                 "  G(I, 2) = G(I - 1, 2) + I\n  CALL BUMP(G(I, 2))\nNEXT\nG32 = G(3, 2)\n"},
        // Three indices run the general way.
        CodeCase{"ThreeIndices",
                 "DIM C(4, 4, 3) AS FLOAT\nFOR Y = 1 TO 3\n  FOR X = 1 TO 3\n"
                 "    C(X, Y, 1) = C(X - 1, Y, 1) + C(X, Y - 1, 2) + 1\n    C(X, Y, 2) = C(X, Y, "
                 "1) MOD 4\n"
                 "  NEXT\nNEXT\nC331 = C(3, 3, 1)\nC332 = C(3, 3, 2)\n"},
        // A routine's cells: a caller's local array found by dynamic scoping, in a FOR of the
        // routine and in its plain body looping with GOTO (which makes a local midway).
        CodeCase{"ACallersLocalArray",
                 "SUB FILL()\n  FOR Y = 1 TO 3\n    FOR X = 1 TO 3\n" + std::string(kUpdate) +
                     "    NEXT\n  NEXT\n  K = 0\nAGAIN:\n  K = K + 1\n  G(K, K) = G(K, K) + 0.5\n"
                     "  FRESH = K\n  IF K < 3 THEN GOTO AGAIN\n  R = G(3, 3) + FRESH\nEND SUB\n"
                     "SUB OUTER()\n  DIM G(4, 4) AS FLOAT\n  R = 0\n  CALL FILL()\n  RESULT = R + "
                     "G(2, 3)\n"
                     "END SUB\nRESULT = 0\nR = 0\nCALL OUTER()\n"},
        // WHILE and DO bodies over cells.
        CodeCase{"WhileAndDoBodies",
                 "DIM G(6, 6) AS FLOAT\nJ = 0\nWHILE J < 5\n  J = J + 1\n  G(J, J - 1) = G(J - 1, "
                 "J - 1) + J\n"
                 "  G(J, J) = (G(J, J - 1) + J) MOD 4\nWEND\nK = 0\nDO\n  K = K + 1\n"
                 "  G(K, 5 - K) = G(K, K) * 2 + G(K - 1, 5 - K)\nLOOP UNTIL K >= 5\nG55 = G(5, 5)\n"
                 "G14 = G(1, 4)\nG50 = G(5, 0)\n"},
        // A loop without a yield meets the statement budget at the same statement.
        CodeCase{"BudgetMetInACellLoop",
                 "DIM G(3, 3) AS FLOAT\nS = 0\nFOR I = 1 TO 200000\n  G(I MOD 3, 1) = G(I MOD 3, "
                 "1) + 1\n"
                 "  S = S + G(1, 1)\nNEXT\nAFTER = 1\n",
                 {},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
