// Control flow: block and single-line IF, SELECT CASE, GOTO, labels, SET STATE and EXIT.
#include <gtest/gtest.h>

#include "statement_cases.hpp"

namespace velto::ast {
namespace {

using testing::built;
using testing::built_one;
using testing::expect_trees;
using testing::TreeCase;

// A block with no statements is shown in two ways. An empty THEN or ELSEIF body is left out of the
// text, but an ELSE with nothing under it prints else_block=[], so it stays distinct from an IF
// that has no ELSE. Code that fills else_block must keep that difference. ELSEIF clauses stay in
// source order, and ENDIF closes the block as END IF does.
TEST(ControlBuilder, BlockIfKeepsItsClausesInOrder) {
    const TreeCase cases[] = {
        {"IF x > 10 THEN\n  PRINT x\nEND IF",
         "If{condition=(X > 10), then_block=[Print{items=[X]}]}"},
        {"IF a THEN\nx = 1\nELSEIF b THEN\nx = 2\nELSEIF c THEN\nELSE\nx = 4\nENDIF",
         "If{condition=A, then_block=[Assignment{target=Variable{name=X}, value=1}], "
         "elseif_clauses=[ElseIfClause{condition=B, block=[Assignment{target=Variable{name=X}, "
         "value=2}]}, ElseIfClause{condition=C}], "
         "else_block=[Assignment{target=Variable{name=X}, value=4}]}"},
        {"IF a THEN\nELSE\nEND IF", "If{condition=A, else_block=[]}"},
    };
    expect_trees(cases);
}

// An inline branch is stored as a block with one statement, so the short form yields the same If
// node as the long one and later passes need no second case. CALL splits by its target: a plain
// name gives CallBasic, while &h gives CallDeref.
TEST(ControlBuilder, SingleLineIfCarriesOneInlineStatementPerBranch) {
    const TreeCase cases[] = {
        {"IF a THEN x = 1 ELSE PRINT \"no\"",
         "If{condition=A, then_block=[Assignment{target=Variable{name=X}, value=1}], "
         "else_block=[Print{items=[\"no\"]}]}"},
        {"IF done THEN EXIT FOR", "If{condition=DONE, then_block=[ExitFor{}]}"},
        {"IF n < 0 THEN RETURN -1", "If{condition=(N < 0), then_block=[Return{value=(-1)}]}"},
        {"IF go THEN CALL Run(1)", "If{condition=GO, then_block=[CallBasic{name=RUN, args=[1]}]}"},
        {"IF go THEN CALL &h()", "If{condition=GO, then_block=[CallDeref{target=H}]}"},
        {"IF k THEN RANDOMIZE 4", "If{condition=K, then_block=[Randomize{seed=4}]}"},
        {"IF k THEN INPUT age", "If{condition=K, then_block=[Input{variables=[AGE]}]}"},
    };
    expect_trees(cases);
    // A statement after ":" on the same line is a statement of its own.
    EXPECT_EQ(built("IF a THEN x = 1 : y = 2"),
              "If{condition=A, then_block=[Assignment{target=Variable{name=X}, value=1}]}\n"
              "Assignment{target=Variable{name=Y}, value=2}\n");
}

// Any one statement that opens no block can stand after THEN or ELSE: statements of every kind.
TEST(ControlBuilder, SingleLineIfGovernsAnyOneStatement) {
    // Several rows check where a branch ends. The item list of PRINT #1, "x" must stop at ELSE
    // instead of taking it as another item, and END after THEN is the End statement, not the start
    // of an END IF.
    const TreeCase cases[] = {
        {"IF slow THEN DELAY 25", "If{condition=SLOW, then_block=[Delay{duration=25}]}"},
        {"IF busy THEN YIELD", "If{condition=BUSY, then_block=[Yield{}]}"},
        {"IF lost THEN GOTO retry", "If{condition=LOST, then_block=[Goto{label=RETRY}]}"},
        {"IF over THEN END", "If{condition=OVER, then_block=[End{}]}"},
        {"IF log THEN PRINT #1, \"x\" ELSE CLOSE #1",
         "If{condition=LOG, then_block=[PrintFile{items=[\"x\"], handle=1}], "
         "else_block=[Close{handles=[1]}]}"},
        {"IF a > b THEN SWAP a, b", "If{condition=(A > B), then_block=[Swap{first=A, second=B}]}"},
        {"IF fresh THEN DIM grid(3) AS INTEGER",
         "If{condition=FRESH, then_block=[Dim{decls=[DimDecl{name=GRID, bounds=[Size{size=3}], "
         "declared_type=Integer}]}]}"},
        {"IF dark THEN CLS 0 ELSE SOUND 440, 2",
         "If{condition=DARK, then_block=[Cls{color=0}], else_block=[Sound{frequency=440, "
         "duration=2}]}"},
        // An ELSE belongs to the nearest IF.
        {"IF a THEN IF b THEN x = 1 ELSE x = 2",
         "If{condition=A, then_block=[If{condition=B, "
         "then_block=[Assignment{target=Variable{name=X}, value=1}], "
         "else_block=[Assignment{target=Variable{name=X}, value=2}]}]}"},
        {"IF go THEN CALL TIMER tick() EVERY 10 MILLISECONDS AS \"t\"",
         "If{condition=GO, then_block=[CallTimer{target=TICK, id=\"t\", interval=10, "
         "unit=Milliseconds}]}"},
        {"IF k THEN MOVE SPRITE 1, 2, 3",
         "If{condition=K, then_block=[MoveSprite{sprite=1, x=2, y=3}]}"},
    };
    expect_trees(cases);
    // What follows ":" is a statement of its own, whatever the IF governs.
    EXPECT_EQ(built("IF slow THEN DELAY 25 : PRINT \"after\""),
              "If{condition=SLOW, then_block=[Delay{duration=25}]}\nPrint{items=[\"after\"]}\n");
}

// The option {true} adds line:column before each statement. Both branch statements report 2:3, the
// place of the IF, although they stand further right on that line. The division 1 / 0 also shows
// that building does not evaluate constants: it stays a tree and raises no error.
TEST(ControlBuilder, InlineStatementsStandWhereTheirIfStands) {
    EXPECT_EQ(built_one("x = 0\n  IF a THEN y = 1 / 0 ELSE EXIT DO", {true}),
              "1:1 Assignment{target=Variable{name=X}, value=0}\n"
              "2:3 If{condition=A, then_block=[2:3 Assignment{target=Variable{name=Y}, "
              "value=(1 / 0)}], else_block=[2:3 ExitDo{}]}");
}

// One CASE line may mix ranges, plain values and IS comparisons. "CASE 1 TO 5, 9, IS >= 20" gives
// Between, Equal and Is in that order within a single clause. CASE ELSE is kept apart from the
// clauses in case_else, where an empty body prints [] and a missing one prints nothing.
TEST(ControlBuilder, SelectCaseBuildsItemsOfEveryForm) {
    // The colon after "CASE IS = 3" is accepted and leaves no trace in the clause. The comparison
    // rows together cover the six operators, so swapping two in the mapping, such as Lt and Le,
    // changes an expected tree.
    const TreeCase cases[] = {
        {"SELECT CASE n\nCASE 1 TO 5, 9, IS >= 20\nPRINT 1\nCASE IS <> 3\nCASE IS = 3:\n"
         "CASE ELSE\nPRINT 0\nEND SELECT",
         "SelectCase{selector=N, cases=[CaseClause{items=[Between{low=1, high=5}, "
         "Equal{value=9}, Is{op=Ge, operand=20}], body=[Print{items=[1]}]}, "
         "CaseClause{items=[Is{op=Ne, operand=3}]}, CaseClause{items=[Is{op=Eq, operand=3}]}], "
         "case_else=[Print{items=[0]}]}"},
        {"SELECT CASE k$\nCASE ELSE\nEND SELECT", "SelectCase{selector=K$, case_else=[]}"},
        {"SELECT CASE x\nCASE IS < 1, IS <= 2, IS > 3\nEND SELECT",
         "SelectCase{selector=X, cases=[CaseClause{items=[Is{op=Lt, operand=1}, Is{op=Le, "
         "operand=2}, Is{op=Gt, operand=3}]}]}"},
    };
    expect_trees(cases);
}

// GOTO and its label meet by name, so both sides must be put into the same case: "goto retry" and
// "ReTry:" both give RETRY. A state given as a string keeps its own case, while one given as a
// variable has the variable's name upper-cased. SET STATE and SETSTATE build the same node.
TEST(ControlBuilder, JumpsAndStatesUpperCaseTheirNames) {
    const TreeCase cases[] = {
        {"goto retry", "Goto{label=RETRY}"},
        {"ReTry:", "Label{name=RETRY}"},
        {"SET STATE \"menu\"", "SetState{state=\"menu\"}"},
        {"SETSTATE next$", "SetState{state=NEXT$}"},
        {"EXIT FOR", "ExitFor{}"},
        {"EXIT DO", "ExitDo{}"},
        {"EXIT WHILE", "ExitWhile{}"},
        {"EXIT SUB", "ExitSub{}"},
        {"EXIT FUNCTION", "ExitFunction{}"},
    };
    expect_trees(cases);
}

}  // namespace
}  // namespace velto::ast
