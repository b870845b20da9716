// Procedures and runtime statements: SUB and FUNCTION, their declarations, RETURN, the CALL
// forms, EVENT, STOP, DELAY, COOLDOWN and RANDOMIZE.
#include <gtest/gtest.h>

#include "statement_cases.hpp"

namespace velto::ast {
namespace {

using testing::expect_trees;
using testing::TreeCase;

// mode_given tells a written mode from the default one. `e` has no keyword and is by_ref=true
// without mode_given, `byref n` prints both, and `byval d` prints mode_given alone because a false
// by_ref is left out. Parameter types do not show in the tree, and the result type shows for
// DEFINE and DECLARE but not for a FUNCTION with a body. DEFINE and DECLARE build the same record.
TEST(ProceduresBuilder, RoutinesKeepNamesAndParameterModes) {
    const TreeCase cases[] = {
        {"SUB Hit(byref n AS integer, byval d, e)\nEND SUB",
         "SubDef{name=HIT, params=[Param{name=N, by_ref=true, mode_given=true}, "
         "Param{name=D, mode_given=true}, Param{name=E, by_ref=true}]}"},
        {"SUB Tick\nYIELD\nEND SUB", "SubDef{name=TICK, body=[Yield{}]}"},
        {"FUNCTION Twice(x) AS integer\nRETURN x * 2\nEND FUNCTION",
         "FunctionDef{name=TWICE, params=[Param{name=X, by_ref=true}], "
         "body=[Return{value=(X * 2)}]}"},
        {"FUNCTION Bad(byref x)\nEND FUNCTION",
         "FunctionDef{name=BAD, params=[Param{name=X, by_ref=true, mode_given=true}]}"},
        {"DEFINE FUNCTION Twice(x) AS integer",
         "DefineFunction{name=TWICE, params=[Param{name=X, by_ref=true}], "
         "return_type=Integer}"},
        {"DECLARE FUNCTION Twice(x) AS integer",
         "DefineFunction{name=TWICE, params=[Param{name=X, by_ref=true}], "
         "return_type=Integer}"},
        {"DECLARE FUNCTION Now()", "DefineFunction{name=NOW}"},
        {"DEFINE SUB Go(a)", "DefineSub{name=GO, params=[Param{name=A, by_ref=true}]}"},
        {"DECLARE SUB Go()", "DefineSub{name=GO}"},
        {"RETURN", "Return{}"},
        {"return a + 1", "Return{value=(A + 1)}"},
    };
    expect_trees(cases);
}

// A dotted target becomes one upper-cased name, such as UTILS.CLAMP. EVERY is the unmarked timer
// form and only AFTER prints a flag. Singular and plural units give the same value, so `1 second`
// prints Seconds, and LOCAL is accepted without leaving a trace in the printed tree.
TEST(ProceduresBuilder, CallFormsNameTheirTargets) {
    const TreeCase cases[] = {
        {"CALL Utils.Clamp(v, 0, 10)", "CallBasic{name=UTILS.CLAMP, args=[V, 0, 10]}"},
        {"CALL Reset()", "CallBasic{name=RESET}"},
        {"CALL &handler(1)", "CallDeref{target=HANDLER, args=[1]}"},
        {"CALL TIMER Tick() EVERY 16 MILLISECONDS AS \"main\"",
         "CallTimer{target=TICK, id=\"main\", interval=16, unit=Milliseconds}"},
        {"CALL TIMER Utils.Tick(1) AFTER 5 SECONDS AS \"t\"",
         "CallTimer{target=UTILS.TICK, args=[1], id=\"t\", interval=5, after=true, "
         "unit=Seconds}"},
        {"CALL TIMER Show() after 1 second AS \"d\"",
         "CallTimer{target=SHOW, id=\"d\", interval=1, after=true, unit=Seconds}"},
        {"CALL TIMER Show() EVERY 2 MINUTE AS \"m\"",
         "CallTimer{target=SHOW, id=\"m\", interval=2, unit=Minutes}"},
        {"CALL TIMER Show() EVERY 2 minutes LOCAL AS \"m\"",
         "CallTimer{target=SHOW, id=\"m\", interval=2, unit=Minutes}"},
        {"CALL THREAD Loader() LOCAL AS \"l\"", "CallThread{target=LOADER, id=\"l\"}"},
        {"CALL THREAD Loader(\"x\") AS \"l\"", "CallThread{target=LOADER, args=[\"x\"], id=\"l\"}"},
        {"CALL RENDER Draw() AS \"hud\"", "CallRender{target=DRAW, id=\"hud\"}"},
        {"CALL EVENT OnHit() AS \"hit\"", "CallEvent{target=ONHIT, id=\"hit\"}"},
        // Only the plain CALL gives "&" a meaning; the registering forms keep it as a part.
        {"CALL THREAD &job() AS \"j\"", "CallThread{target=&.JOB, id=\"j\"}"},
    };
    expect_trees(cases);
}

// An operand that was not written is missing from the printout, so `STOP TIMER` and `STOP TIMER
// "main"` differ only by the id field. The id of STOP THREAD prints with its quote doubled, just
// as the source spells it.
TEST(ProceduresBuilder, RuntimeStatementsKeepLiteralContent) {
    const TreeCase cases[] = {
        {"EVENT \"hit\"", "Event{name=\"hit\"}"},
        {"STOP TIMER", "StopTimer{}"},
        {"STOP TIMER \"main\"", "StopTimer{id=\"main\"}"},
        {"STOP THREAD \"a\"\"b\"", "StopThread{id=\"a\"\"b\"}"},
        {"STOP RENDER", "StopRender{}"},
        {"DELAY 500", "Delay{duration=500}"},
        {"DELAY UNTIL done", "DelayUntil{condition=DONE}"},
        {"DELAY UNTIL done TIMEOUT 3000", "DelayUntil{condition=DONE, timeout=3000}"},
        {"RANDOMIZE", "Randomize{}"},
        {"RANDOMIZE 42", "Randomize{seed=42}"},
        {"PAUSE", "Pause{}"},
        {"YIELD", "Yield{}"},
        {"DEBUGGER", "Debugger{}"},
    };
    expect_trees(cases);
}

TEST(ProceduresBuilder, EachCooldownKeepsItsOwnOrigin) {
    EXPECT_EQ(testing::built("COOLDOWN 30\nPRINT 1\nEND COOLDOWN\n  COOLDOWN n\nEND COOLDOWN"),
              "Cooldown{duration=30, body=[Print{items=[1]}], "
              "origin=SourcePosition{line=1, column=1}}\n"
              "Cooldown{duration=N, origin=SourcePosition{line=4, column=3}}\n");
}

}  // namespace
}  // namespace velto::ast
