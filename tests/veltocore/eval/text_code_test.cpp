// Texts in loop and routine bodies: joined in place, sliced with MID$/LEFT$/RIGHT$, measured
// and compared. Each program runs once on the tree walker alone and once with register code: the
// variables and the errors, with their positions and friendly texts, must be the same. (The
// in-place text paths are checked against the general way in text_slices_test.cpp and
// text_compare_test.cpp.)
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

class TextCodeAgrees : public ::testing::TestWithParam<CodeCase> {};

TEST_P(TextCodeAgrees, WithTheTreeWalker) {
    expect_case_agrees(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, TextCodeAgrees,
    ::testing::Values(
        // A text given a piece in front of itself in a WHILE (a padding) whose test measures
        // it: a copy taken before keeps its text, a head of other characters, a head that is a
        // slice of the text itself, the text held in another cell, the loop inside a FUNCTION
        // whose parameter it pads, a DO that pads until a length; a measure of a number.
        CodeCase{"PiecesInFrontOfTheText",
                 "FUNCTION PAD$(S$, N)\n  WHILE LEN(S$) < N\n    S$ = \" \" + S$\n  WEND\n  "
                 "PAD$ = S$\nEND FUNCTION\nT = 0\nFOR I = 1 TO 30\n  T = T + LEN(PAD$(STR$(I * "
                 "37), 6))\nNEXT\nP$ = PAD$(\"abc\", 5)\nA$ = \"x\"\nC$ = A$\nK = 0\nWHILE "
                 "LEN(A$) < 9\n  A$ = \"\xC3\xA9\" + A$\n  K = K + 1\nWEND\nB$ = \"yz\"\nDIM "
                 "H$(1) AS STRING\nH$(0) = B$\nWHILE LEN(B$) < 12\n  B$ = MID$(B$, 2, 2) + "
                 "B$\nWEND\nD$ = \"1\"\nDO\n  D$ = \"0\" + D$\nLOOP UNTIL LEN(D$) >= 4\nR$ = "
                 "H$(0) + C$ + MID$(A$, 2, 2)\nZ = 5\nWHILE LEN(Z) < 4\n  Z = Z * 10\nWEND\n"},
        // A copy taken before an append keeps its text.
        CodeCase{"SharedTextThenAppended",
                 "A$ = \"ab\"\nN = 0\nFOR I = 1 TO 3\n  B$ = A$\n  A$ = A$ + CHR$(64 + I)\n"
                 "  N = N + LEN(B$)\nNEXT\n"},
        CodeCase{
            "CellAndByrefTargets",
            "DIM C$(2) AS STRING\nSUB GROW(BYREF T$, K)\n  T$ = T$ + CHR$(K)\n  N = N + 1\n"
            "  M = M + K\nEND SUB\nC$(1) = \"x\"\nS$ = \"y\"\nN = 0\nM = 0\n"
            "FOR I = 1 TO 3\n  CALL GROW(S$, 64 + I)\n  C$(1) = C$(1) + S$\n  P$ = MID$(S$, I, 2)\n"
            "NEXT\nR$ = C$(1)\n"},
        // Characters, not bytes, and slices past the end.
        CodeCase{
            "NonAsciiSlicesAndPastTheEnd",
            "S$ = \"\"\nT = 0\nFOR I = 1 TO 6\n  S$ = S$ + CHR$(232 + I)\nNEXT\n"
            "FOR I = 1 TO 8\n  P$ = MID$(S$, I, 2)\n  T = T + LEN(P$) * 10\n"
            "  IF LEN(P$) > 0 THEN T = T + ASC(P$)\n  Q$ = LEFT$(S$, I * 2) + RIGHT$(S$, I - 5)\n"
            "NEXT\nL = LEN(S$)\nE$ = MID$(S$, 10, 5)\n"},
        CodeCase{
            "EqualPrefixComparisons",
            "SUB COUNT(W$)\n  IF W$ < \"abc\" THEN N = N + 1\n  IF W$ = \"ab\" THEN N = N + 10\n"
            "  M = M + 1\n  K = K + 2\nEND SUB\nN = 0\nM = 0\nK = 0\nQ = 0\n"
            "FOR I = 0 TO 4\n  P$ = LEFT$(\"abcd\", I)\n  CALL COUNT(P$)\n"
            "  IF P$ >= \"ab\" THEN Q = Q + 1 ELSE Q = Q - 1\nNEXT\n"},
        // A routine whose body mixes texts and numbers, its locals beside the caller's.
        CodeCase{"RoutineOfTextsAndNumbers",
                 "FUNCTION BELOW(S$)\n  T = 0\n  U = 0\n  FOR I = 1 TO LEN(S$)\n"
                 "    P$ = MID$(S$, I, 1)\n    IF P$ < K$ THEN T = T + 1 ELSE U = U + 1\n  NEXT\n"
                 "  BELOW = T * 100 + U\nEND FUNCTION\nK$ = \"M\"\nR = BELOW(\"HELLOWORLD\")\n"
                 "K$ = \"\"\nR2 = BELOW(\"ab\")\n"},
        // A routine body's own text statements are steps of its code; the walker's in-place
        // slices and comparisons must give what those steps give.
        CodeCase{"RoutineBodyOfTextStatements",
                 "SUB CUT(A$, BYREF OUT$)\n  N = N + 1\n  P$ = MID$(A$, 2, 3)\n"
                 "  IF P$ < \"c\" THEN N = N + 10\n  OUT$ = OUT$ + P$\n"
                 "  IF P$ >= \"bcd\" THEN N = N + 100\n  M = M + LEN(P$)\nEND SUB\n"
                 "N = 0\nM = 0\nR$ = \"\"\nCALL CUT(\"abcde\", R$)\n"
                 "CALL CUT(\"\xC3\xA9\xC3\xA9xyz\", R$)\nCALL CUT(\"ab\", R$)\n"
                 "CALL CUT(\"a\", R$)\n",
                 {"CUT"}},
        // A number where a text was, and a text where a number was: the statement the general
        // way, and its error where it stands.
        CodeCase{"NumberWhereATextWas",
                 "T = 0\nFOR I = 1 TO 3\n  P$ = MID$(\"abc\", I, 1)\n  IF I = 2 THEN P$ = 7\n"
                 "  T = T + LEN(P$)\n  IF P$ < \"b\" THEN T = T + 10\nNEXT\n"},
        CodeCase{"TextWhereANumberWas",
                 "T = 0\nFOR I = 1 TO 3\n  P$ = MID$(\"abc\", I, 1)\n  T = T + 1\n"
                 "  IF I = 2 THEN T = P$\n  X = T * 2\nNEXT\nAFTER = 1\n"},
        // A loop of text statements without a yield meets the budget at the same statement.
        CodeCase{"TextLoopMeetsTheBudget",
                 "T = 0\nFOR I = 1 TO 60000\n  P$ = MID$(\"abc\", 1 + I MOD 3, 1)\n"
                 "  IF P$ < \"b\" THEN T = T + 1\nNEXT\nAFTER = 1\n",
                 {},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
