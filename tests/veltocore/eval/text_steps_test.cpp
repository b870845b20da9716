// Loop bodies with text statements (text assignments to variables and cells, comparisons of
// texts with ELSEIF clauses, SELECT CASE over a text, LEN of a text variable or cell) run as
// register code. Each
// program runs once on the tree walker alone and once with register code: the variables and the
// errors, with their positions and friendly texts, must be the same, and the program's first
// FOR (or WHILE) loop must have register code.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

// The cache of the first FOR or WHILE loop of a block (the innermost of nested FOR loops), or
// of a SUB's body.
const ast::EvalCache* first_loop_cache(const ast::Block& block) {
    for (const ast::Statement& statement : block) {
        if (const auto* loop = statement.kind.get_if<ast::For>()) {
            const ast::EvalCache* inner = first_loop_cache(loop->body);
            return inner ? inner : &loop->cache;
        }
        if (const auto* loop = statement.kind.get_if<ast::While>()) return &loop->cache;
        if (const auto* sub = statement.kind.get_if<ast::SubDef>())
            if (const ast::EvalCache* inner = first_loop_cache(sub->body)) return inner;
    }
    return nullptr;
}

class TextStepsAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(TextStepsAgree, WithTheTreeWalker) {
    const CodeCase& c = GetParam();
    const BothWays runs = run_both_ways(c.program);
    expect_agrees(runs.outcome, runs.reference, c.errors, {});
    const ast::EvalCache* cache = first_loop_cache(runs.coded->statements);
    ASSERT_NE(cache, nullptr);
    EXPECT_NE(cache->get(), nullptr);
    EXPECT_NE(cache->get(), ast::EvalCache::nothing());
}

INSTANTIATE_TEST_SUITE_P(
    Loops, TextStepsAgree,
    ::testing::Values(
        // A command switch over a text array, as a text adventure writes it.
        CodeCase{"CommandSwitch",
                 "DIM W(5) AS STRING\nW(0) = \"north\": W(1) = \"south\": W(2) = \"take\"\n"
                 "W(3) = \"look\": W(4) = \"quit\"\nT = 0\nFOR R = 1 TO 3\n"
                 "  FOR I = 0 TO 9\n    C$ = W(I MOD 5)\n    SELECT CASE C$\n"
                 "      CASE \"north\", \"south\"\n        T = T + 1\n      CASE \"take\"\n"
                 "        T = T + 2\n      CASE \"look\"\n        T = T + 3\n      CASE ELSE\n"
                 "        T = T - 1\n    END SELECT\n  NEXT\nNEXT\n"},
        // Letter case, trailing spaces, the empty text and characters above ASCII all count;
        // a SELECT without CASE ELSE runs nothing when no CASE matches.
        CodeCase{"CaseMatchingIsByteForByte",
                 "DIM W(6) AS STRING\nW(0) = \"north\": W(1) = \"North\": W(2) = \"north \"\n"
                 "W(3) = \"\": W(4) = \"\xC3\xA9t\xC3\xA9\": W(5) = \"south\"\nT = 0\nU = 0\n"
                 "FOR I = 0 TO 5\n  SELECT CASE W(I)\n    CASE \"north\"\n      T = T + 1\n"
                 "    CASE \"\"\n      T = T + 10\n    CASE \"\xC3\xA9t\xC3\xA9\", \"x\"\n"
                 "      T = T + 100\n  END SELECT\n  U = U + 1\nNEXT\n"},
        // Selectors of every length up to a key's and past it, against CASE values of the same
        // length that differ in their first, middle or last byte, or past a key's bytes.
        CodeCase{"CaseMatchingByLength",
                 "DIM W(14) AS STRING\nW(0) = \"\": W(1) = \"a\": W(2) = \"ab\": W(3) = \"abd\"\n"
                 "W(4) = \"abcd\": W(5) = \"abcdefg\": W(6) = \"abcdefgh\": W(7) = \"abcdefgi\"\n"
                 "W(8) = \"abcdefghijkl\": W(9) = \"abcdefghijklmnop\"\n"
                 "W(10) = \"abcdefghijklmnopq\": W(11) = \"axc\": W(12) = \"\xC3\xA9\"\n"
                 "W(13) = \"abcdefghijklmnopr\"\nS$ = \"\": C$ = \"\"\nFOR I = 0 TO 27\n"
                 "  C$ = W(I MOD 14)\n  SELECT CASE C$\n    CASE \"\", \"abc\"\n"
                 "      S$ = S$ + \"1\"\n    CASE \"b\", \"axc\", \"ab\"\n      S$ = S$ + \"2\"\n"
                 "    CASE \"abd\", \"abce\"\n      S$ = S$ + \"3\"\n"
                 "    CASE \"abcdefh\", \"abcdefgi\"\n      S$ = S$ + \"4\"\n"
                 "    CASE \"abcdefghijkm\", \"abcdefghijklmnop\"\n      S$ = S$ + \"5\"\n"
                 "    CASE \"abcdefghijklmnopq\", \"bbcdefghijklmnopr\"\n      S$ = S$ + \"6\"\n"
                 "    CASE \"\xC3\xA9\", \"\xC3\xA8\"\n      S$ = S$ + \"7\"\n    CASE ELSE\n"
                 "      S$ = S$ + \"8\"\n  END SELECT\nNEXT\n"},
        // A selector that holds a number on some passes: the number SELECT of the walker.
        CodeCase{"SelectorThatIsANumber",
                 "DIM W(4) AS STRING\nW(0) = \"a\": W(1) = 5: W(2) = \"b\": W(3) = \"5\"\nT = 0\n"
                 "FOR I = 0 TO 3\n  SELECT CASE W(I)\n    CASE \"a\"\n      T = T + 1\n"
                 "    CASE \"5\"\n      T = T + 10\n    CASE ELSE\n      T = T + 100\n"
                 "  END SELECT\nNEXT\n"},
        // A text cell read past the array's end gives the walker's Integer 0; a store there
        // is the walker's error, at the statement that stores.
        CodeCase{"CellReadOutOfRange",
                 "DIM W(3) AS STRING\nW(0) = \"a\": W(1) = \"b\": W(2) = \"c\"\nT = 0\n"
                 "FOR I = 0 TO 5\n  C$ = W(I)\n  IF C$ = \"b\" THEN T = T + 1\n"
                 "  D$ = W(I) + \"x\"\nNEXT\n"},
        // A variable given one cell, by an Integer index, a Float that is no whole number and
        // a remainder, from two arrays in turn: a number cell and one past the end give the
        // walker's values, and the variable first holds a number.
        CodeCase{"CellsReadIntoVariables",
                 "DIM W(4) AS STRING\nDIM V(3) AS STRING\nW(0) = \"a\": W(1) = \"bb\"\n"
                 "W(2) = \"ccc\": W(3) = 7\nV(0) = \"x\": V(1) = \"yy\": V(2) = \"z\"\n"
                 "S$ = \"\": C = 5\nFOR I = 0 TO 11\n  K = LEN(W(I MOD 3)) - 1\n"
                 "  C = W(K)\n  S$ = S$ + C\n  D$ = V(I / 4)\n  S$ = S$ + D$\n"
                 "  E$ = W(I MOD 5)\nNEXT\n"},
        CodeCase{"CellStoreOutOfRange",
                 "DIM N(3) AS STRING\nT = 0\nFOR I = 0 TO 5\n  T = T + 1\n  N(I) = \"x\"\n"
                 "NEXT\n",
                 {},
                 true},
        CodeCase{"SelectorCellOutOfRange",
                 "DIM W(2) AS STRING\nW(0) = \"a\": W(1) = \"b\"\nT = 0\nFOR I = 0 TO 3\n"
                 "  SELECT CASE W(I)\n    CASE \"a\"\n      T = T + 1\n    CASE \"b\"\n"
                 "      T = T + 2\n  END SELECT\nNEXT\n"},
        // Cells grown in place, measured with LEN; a number in a text's place goes the general
        // way (its addition and its LEN), and so does a text copied before it grows.
        CodeCase{"CellsGrownAndMeasured",
                 "DIM N(4) AS STRING\nT = 0\nN(2) = 7\nFOR J = 1 TO 12\n  FOR I = 0 TO 3\n"
                 "    N(I) = N(I) + \"x\"\n    IF LEN(N(I)) > 10 THEN T = T + 1\n"
                 "    L = LEN(N(I))\n  NEXT\n  IF J = 5 THEN K$ = N(1)\nNEXT\nM = LEN(K$)\n"},
        // Cells grown where they lie: a copy taken of a cell (by a variable, by another cell)
        // before it grows keeps its text, a cell grown by a text it shares, by the empty text,
        // by characters of several bytes (LEN counts bytes, ASC the first character), and by a
        // variable that holds a number on one pass.
        CodeCase{
            "CellsGrownAfterACopy",
            "DIM N(4) AS STRING\nDIM M(4) AS STRING\nS$ = \"\": U$ = \"\": E$ = \"\"\n"
            "X$ = \"\xC3\xA9\"\nT = 0\nFOR J = 1 TO 6\n  FOR I = 0 TO 3\n"
            "    IF J = 2 THEN S$ = N(I)\n    IF J = 3 THEN M(I) = N(I)\n"
            "    N(I) = N(I) + \"x\"\n    N(I) = N(I) + E$\n"
            "    IF I = 1 THEN N(I) = N(I) + X$\n    IF J = 4 THEN U$ = N(I): N(I) = N(I) + U$\n"
            "    T = T + LEN(N(I)) + ASC(N(I)) + LEN(M(I))\n  NEXT\n  IF J = 5 THEN X$ = 3\nNEXT\n"
            "A$ = N(0) + \"|\" + N(1) + \"|\" + M(1) + \"|\" + S$ + \"|\" + U$\n"},
        // A cell grown from the empty text (a text all cells share); a cell past the array's
        // end grown (the walker's error, at the statement) and measured.
        CodeCase{"CellsGrownFromEmpty",
                 "DIM N(3) AS STRING\nT = 0\nFOR I = 0 TO 2\n  N(I) = \"\"\nNEXT\n"
                 "FOR J = 1 TO 3\n  FOR I = 0 TO 2\n    N(I) = N(I) + CHR$(64 + J)\n"
                 "    IF LEN(N(I)) > 1 THEN T = T + 1\n  NEXT\nNEXT\nA$ = N(0) + N(1) + N(2)\n"},
        CodeCase{"CellGrownPastTheEnd",
                 "DIM N(3) AS STRING\nT = 0\nFOR I = 0 TO 5\n  T = T + 1\n"
                 "  N(I) = N(I) + \"x\"\nNEXT\n",
                 {},
                 true},
        // (A cell read past the end is the walker's Integer 0, measured as its text.)
        CodeCase{"CellMeasuredPastTheEnd",
                 "DIM N(3) AS STRING\nN(0) = \"ab\"\nT = 0\nFOR I = 0 TO 5\n"
                 "  IF LEN(N(I)) > 1 THEN T = T + 1\n  T = T + LEN(N(I)) * 10\nNEXT\n"},
        // Cells compared by their bytes, unsigned: texts that share a head of eight bytes or
        // more, one that starts another, the empty text, bytes above 127.
        CodeCase{"CellsComparedByteForByte",
                 "DIM N(10) AS STRING\nN(0) = \"abcdefghij\": N(1) = \"abcdefghik\"\n"
                 "N(2) = \"abcdefgh\": N(3) = \"abcdefghij\": N(4) = \"\": N(5) = \"a\"\n"
                 "N(6) = \"\xC3\xA9\": N(7) = \"z\": N(8) = \"abcdefghijklmnopqrstuvwxy1\"\n"
                 "N(9) = \"abcdefghijklmnopqrstuvwxy2\"\nT$ = \"\"\n"
                 "FOR I = 0 TO 8\n  IF N(I) < N(I + 1) THEN T$ = T$ + \"<\"\n"
                 "  IF N(I) > N(I + 1) THEN T$ = T$ + \">\"\n"
                 "  IF N(I) <= N(I + 1) THEN T$ = T$ + \"l\"\n"
                 "  IF N(I) >= N(I + 1) THEN T$ = T$ + \"g\"\n"
                 "  IF N(I) = N(I + 1) THEN T$ = T$ + \"=\"\n"
                 "  IF N(I) <> N(I + 1) THEN T$ = T$ + \"!\"\n"
                 "  IF N(I) < N(3) THEN T$ = T$ + \"3\"\nNEXT\n"},
        // A text given itself, a part of itself, and a copy of itself before it grows.
        CodeCase{"TextsGivenThemselves",
                 "A$ = \"ab\"\nFOR I = 1 TO 5\n  B$ = A$\n  A$ = A$ + A$\n"
                 "  A$ = A$ + MID$(A$, 2, 3) + \"-\"\n  C$ = B$ + \"|\" + B$\n"
                 "  A$ = LEFT$(A$, 9)\n  D$ = D$ + RIGHT$(A$, 2)\nNEXT\n"},
        // Slices, characters and numbers shown, with arguments the loop computes (a whole
        // number, a quotient, an Integer and a Float of the same value shown by STR$).
        CodeCase{"SlicesCharactersAndShownNumbers",
                 "S$ = \"\"\nT = 0\nFOR I = 1 TO 40\n  S$ = S$ + CHR$(65 + I MOD 26)\nNEXT\n"
                 "FOR I = 1 TO 30\n  P$ = MID$(S$, I MOD 29 + 1, 5)\n  Q$ = LEFT$(S$, I \\ 3)\n"
                 "  R$ = RIGHT$(P$, I / 7) + STR$(I MOD 4) + STR$(I / 2) + STR$(I \\ 2)\n"
                 "  IF P$ < \"M\" THEN\n    T = T + LEN(P$)\n  ELSE\n    T = T + 1\n  END IF\n"
                 "  X$ = CHR$(I * 7 MOD 300) + CHR$(-I)\nNEXT\n"},
        // Comparisons of two variables, of a cell, and with a number on one side.
        CodeCase{"ComparisonsOfTexts",
                 "DIM W(4) AS STRING\nW(0) = \"b\": W(1) = \"bb\": W(2) = \"a\": W(3) = 3\nT = 0\n"
                 "B$ = \"b\"\nFOR I = 0 TO 7\n  A$ = W(I MOD 4)\n"
                 "  IF A$ = B$ THEN T = T + 1\n  IF A$ <> B$ THEN T = T + 10\n"
                 "  IF A$ <= \"b\" THEN T = T + 100 ELSE T = T + 1000\n"
                 "  IF \"b\" > A$ THEN T = T + 10000\nNEXT\n"},
        // A bubble sort of a text array whose name has no "$": its comparison of cells and
        // its swap through cells are text steps; a cell that holds a number on some passes, and
        // an index past the array's end, go the walker's way.
        CodeCase{
            "SortOfTextCells",
            "DIM N(9) AS STRING\nFOR K = 0 TO 8\n  N(K) = CHR$(65 + (K * 7) MOD 9) + \"x\"\n"
            "NEXT\nN(8) = \"A\"\nT = 0\nTMP$ = \"\"\nFOR R = 1 TO 3\n  IF R = 2 THEN N(4) = 5\n"
            "  IF R = 3 THEN N(4) = \"E\"\n  FOR J = 0 TO 7\n    IF N(J) > N(J + 1) THEN\n"
            "      TMP$ = N(J)\n      N(J) = N(J + 1)\n      N(J + 1) = TMP$\n"
            "      T = T + 1\n    END IF\n    IF N(J) = N(J + 2) THEN T = T + 100\n"
            "    IF N(J) <> \"Ax\" THEN T = T + 1000\n  NEXT\nNEXT\n"
            "A$ = N(0): B$ = N(4): C$ = N(8)\n"},
        // Cells of two text arrays and of a number array met in one pass (the arrays at hand
        // change places), swapped through a text, indexed by a literal, an Integer variable,
        // Floats that are no whole numbers and a difference; a cell given itself; an index past
        // the end on a late pass.
        CodeCase{"CellsOfSeveralArrays",
                 "DIM A(6) AS STRING\nDIM B(6) AS STRING\nDIM C(6) AS FLOAT\n"
                 "FOR K = 0 TO 5\n  A(K) = CHR$(70 - K) + \"a\": B(K) = CHR$(66 + K * 2)\nNEXT\n"
                 "T = 0\nJ = 0\nH$ = \"\"\nFOR I = 0 TO 7\n  J = I \\ 2\n"
                 "  IF A(J) < B(5 - J) THEN\n    C(J) = C(J) + 1\n    H$ = A(J)\n"
                 "    A(J) = B(5 - J)\n    B(5 - J) = H$\n  END IF\n"
                 "  IF B(0) > A(I) THEN\n    H$ = B(0)\n    B(0) = A(I)\n    A(I) = H$\n"
                 "  END IF\n  IF B(I / 2) < A(I / 3) THEN\n    H$ = B(I / 2)\n"
                 "    B(I / 2) = A(I / 3)\n    A(I / 3) = H$\n  END IF\n  A(J) = A(J)\n"
                 "  IF A(I MOD 7) = B(I - J) THEN T = T + 100\nNEXT\n"
                 "X$ = A(0) + A(1) + A(2) + A(3) + A(4) + A(5)\n"
                 "Y$ = B(0) + B(1) + B(2) + B(3) + B(4) + B(5)\nC0 = C(0): C3 = C(3)\n"},
        // The array's variable given a number, or one of its own cells, in the pass that reads
        // its cells: the walker's error, at the statement that reads.
        CodeCase{"ArrayVariableReplacedInAPass",
                 "DIM N(4) AS STRING\nN(0) = \"b\": N(1) = \"a\": N(2) = \"c\"\nT = 0\n"
                 "FOR I = 1 TO 4\n  IF N(0) > N(1) THEN T = T + 1\n  IF I = 3 THEN N = 0\n"
                 "  H$ = N(1)\nNEXT\n",
                 {},
                 true},
        CodeCase{"ArrayVariableGivenItsOwnCell",
                 "DIM N(4) AS STRING\nN(0) = \"b\": N(1) = \"a\"\nT = 0\nFOR I = 1 TO 4\n"
                 "  IF N(0) > N(1) THEN T = T + 1\n  IF I = 3 THEN N = N(1)\n"
                 "  IF N <> \"a\" THEN T = T + 10\nNEXT\n",
                 {},
                 true},
        // Names without "$" that hold texts, compared and given cells; a text given from a
        // cell is a copy, which later writes to the cell leave as it was.
        CodeCase{"TextsInNamesWithoutDollar",
                 "DIM N(4) AS STRING\nN(0) = \"pear\": N(1) = \"apple\": N(2) = \"fig\": N(3) = 7\n"
                 "K = \"fig\"\nT = 0\nV = 0\nW = 0\nFOR I = 0 TO 7\n  V = N(I MOD 4)\n"
                 "  IF V < K THEN T = T + 1\n  IF K >= V THEN T = T + 10\n"
                 "  IF V = N(2) THEN T = T + 100\n  N(I MOD 4) = N((I + 1) MOD 4)\n"
                 "  IF I = 2 THEN W = N(1): N(1) = N(1) + \"!\"\nNEXT\n"
                 "A$ = N(0) + \"|\" + N(1) + \"|\" + N(2)\n"},
        // A text IF with ELSEIF clauses of texts and of numbers, and an ELSE; on some passes the
        // tested text is a number (its chained tests give the IF to the walker).
        CodeCase{"TextIfWithElseIf",
                 "L$ = \"the quick  brown fox\"\nW = 0\nINWORD = 0\nS = 0\nV = 3\nC$ = \"\"\n"
                 "FOR I = 1 TO LEN(L$) + 2\n  C$ = MID$(L$, I, 1)\n  IF I = 7 THEN C$ = V\n"
                 "  IF C$ = \" \" THEN\n    INWORD = 0\n  ELSEIF INWORD = 0 THEN\n"
                 "    W = W + 1\n    INWORD = 1\n"
                 "  ELSEIF C$ > \"q\" THEN\n    S = S + 1\n  ELSEIF C$ = \"\" THEN\n"
                 "    S = S + 100\n  ELSE\n    S = S + 1000\n  END IF\nNEXT\n"},
        // UCASE$ and LCASE$ given, tests joined by OR and AND, INSTR compared with a number
        // on either side; a number where a text was (a cell, a variable) gives the statement
        // to the walker, which shows or searches it.
        CodeCase{"CasedJoinedAndSearched",
                 "DIM W(6) AS STRING\nW(0) = \"Sword\": W(1) = \"shield\": W(2) = \"POTION\"\n"
                 "W(3) = \"ring\": W(4) = \"\xC3\xA9p\xC3\xA9" "e\": W(5) = 41\nN = 12\nT = 0\n"
                 "U$ = \"\": L$ = \"\"\n"
                 "FOR I = 0 TO 11\n  U$ = UCASE$(W(I MOD 6))\n  L$ = LCASE$(U$) + \"!\"\n"
                 "  IF U$ = \"POTION\" OR U$ = \"RING\" THEN T = T + 2\n"
                 "  IF U$ > \"R\" AND L$ < \"t\" THEN T = T + 5\n"
                 "  IF INSTR(U$, \"O\") > 0 THEN T = T + 1\n"
                 "  IF 2 <= INSTR(L$, \"i\") THEN T = T + 10\n"
                 "  IF INSTR(U$, \"\") = I MOD 2 THEN T = T + 100\n"
                 "  IF INSTR(N, \"2\") > 1 THEN N = N + 9 ELSE N = \"x\" + L$\nNEXT\n"},
        // Cells swapped in a SUB's loop: the array is the caller's local, the text a global.
        CodeCase{"SwapInARoutine",
                 "SUB SORT\n  FOR J = 0 TO 2\n    IF Q(J) > Q(J + 1) THEN\n      H = Q(J)\n"
                 "      Q(J) = Q(J + 1)\n      Q(J + 1) = H\n    END IF\n  NEXT\nEND SUB\n"
                 "SUB OUTER\n  DIM Q(4) AS STRING\n"
                 "  Q(0) = \"d\": Q(1) = \"c\": Q(2) = \"b\": Q(3) = \"a\"\n"
                 "  CALL SORT()\n  CALL SORT()\n  R$ = Q(0) + Q(1) + Q(2) + Q(3)\nEND SUB\n"
                 "R$ = \"\"\nH = 0\nCALL OUTER()\n"},
        // A text stored into the loop's own variable: the loop's step takes it as the walker
        // does.
        CodeCase{"TextIntoTheLoopVariable",
                 "T = 0\nFOR I = 1 TO 3\n  T = T + 1\n  IF T = 2 THEN I = \"9\"\nNEXT\n"},
        // A WHILE body of text statements, its test over the body's number.
        CodeCase{"WhileBody",
                 "S$ = \"\"\nN = 0\nWHILE N < 20\n  S$ = S$ + CHR$(97 + N MOD 3)\n"
                 "  SELECT CASE RIGHT$(S$, 1)\n    CASE \"a\"\n      N = N + 1\n"
                 "    CASE ELSE\n      N = N + 2\n  END SELECT\nWEND\n"},
        // A loop in a SUB writes the text local of the routine that called it, and reads a
        // global; the next call's locals are others.
        CodeCase{
            "DynamicScopingOfTexts",
            "SUB INNER\n  FOR I = 1 TO 4\n    X$ = X$ + G$\n    IF X$ > \"aa\" THEN N = N + 1\n"
            "  NEXT\nEND SUB\nSUB OUTER\n  X$ = \"a\"\n  CALL INNER()\n  R$ = R$ + X$\n"
            "END SUB\nG$ = \"b\"\nR$ = \"\"\nN = 0\nCALL OUTER()\nG$ = \"c\"\nCALL OUTER()\n"},
        // A loop of text statements without a yield meets the budget at the same statement.
        // A switch over a variable that holds a number when the loop starts, and that a number
        // cell gives one again later: the walker's SELECT there.
        CodeCase{"SwitchOverAVariableGivenANumber",
                 "DIM W(4) AS STRING\nW(0) = \"a\": W(1) = \"5\": W(2) = \"b\": W(3) = 5\n"
                 "T = 0\nC$ = W(3)\nFOR I = 0 TO 11\n  SELECT CASE C$\n    CASE \"a\"\n"
                 "      T = T + 1\n    CASE \"5\"\n      T = T + 10\n    CASE ELSE\n"
                 "      T = T + 100\n  END SELECT\n  C$ = W(I MOD 4)\nNEXT\n"},
        CodeCase{"SwitchMeetsTheBudget",
                 "DIM W(2) AS STRING\nW(0) = \"a\": W(1) = \"b\"\nT = 0\nFOR I = 1 TO 60000\n"
                 "  C$ = W(I MOD 2)\n  SELECT CASE C$\n    CASE \"a\"\n      T = T + 1\n"
                 "    CASE ELSE\n      T = T - 1\n  END SELECT\nNEXT\nAFTER = 1\n",
                 {},
                 true},
        CodeCase{"SwapMeetsTheBudget",
                 "DIM N(3) AS STRING\nN(0) = \"b\": N(1) = \"a\"\nT = 0\nFOR I = 1 TO 60000\n"
                 "  IF N(0) > N(1) THEN\n    H$ = N(0)\n    N(0) = N(1)\n    N(1) = H$\n"
                 "  ELSEIF N(0) < N(1) THEN\n    H$ = N(1)\n    N(1) = N(0)\n    N(0) = H$\n"
                 "  END IF\n  T = T + 1\nNEXT\nAFTER = 1\n",
                 {},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test
