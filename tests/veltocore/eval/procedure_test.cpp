/*
 * Builds small syntax trees with the fixture's helpers, runs them in the interpreter and checks
 * how SUB and FUNCTION calls bind arguments, give results, scope names and report errors.
 * Definitions and globals stay in the test's interpreter, so one run can define a routine that a
 * later run or eval calls. Outcomes are read back from globals, from the value of a call, or from
 * the gathered messages.
 */
#include "tree_fixture.hpp"

namespace velto::core::test {
namespace {

using Op = BinaryOp;

class ProcedureTest : public TreeTest {
  protected:
    // SUB INCREMENT(N): N = N + 1, with N passed as declared.
    void define_increment(bool by_ref, bool mode_given) {
        // The body's only effect is a write to its parameter, so the caller's variable alone tells
        // whether that write got out.
        run(block(sub_def("INCREMENT", {param("N", by_ref, mode_given)},
                          block(assign("N", bin(Op::Add, var("N"), num(1)))))));
    }
};

TEST_F(ProcedureTest, ByrefChangesOnlyAPlainVariableArgument) {
    define_increment(true, false);
    run(block(assign("X", num(1)), call_stmt("INCREMENT", {var("X")})));
    EXPECT_EQ(global("X"), "2");
    // X + 0 has X's value but is an expression, so there is no variable to write back to: X stays
    // 2, where a bound X would become 3.
    run(block(call_stmt("INCREMENT", {bin(Op::Add, var("X"), num(0))}),
              call_stmt("INCREMENT", {num(5)})));
    EXPECT_EQ(global("X"), "2");
    EXPECT_TRUE(messages().empty());
}

TEST_F(ProcedureTest, ByvalNeverChangesTheCaller) {
    define_increment(false, true);
    run(block(assign("X", num(1)), call_stmt("INCREMENT", {var("X")})));
    EXPECT_EQ(global("X"), "1");
}

TEST_F(ProcedureTest, ByrefIntoAnUnassignedVariableCreatesTheGlobal) {
    // P is given no mode, and the 5 expected in FRESH shows that a SUB then binds it by reference.
    run(block(sub_def("INIT", {param("P")}, block(assign("P", num(5)))),
              call_stmt("INIT", {var("FRESH")})));
    EXPECT_EQ(global("FRESH"), "5");
}

// Arguments are evaluated in the caller's scope before any parameter exists, so a later
// argument naming an earlier parameter reads the caller's variable of that name.
TEST_F(ProcedureTest, LaterArgumentReadsTheCallersVariableNotAnEarlierParameter) {
    // Both parameters are by value. B must get the caller's 100; binding A = 1 before evaluating
    // the second argument would give 1.
    run(block(sub_def("PAIR", {param("A", false, true), param("B", false, true)},
                      block(assign("SEEN", var("B")))),
              assign("SEEN", num(0)), assign("A", num(100)),
              call_stmt("PAIR", {num(1), var("A")})));
    EXPECT_EQ(global("SEEN"), "100");
}

TEST_F(ProcedureTest, FunctionResults) {
    // The three ways to a result: ADD assigns its own name, in FIVE the RETURN of 5 wins over the
    // 9 assigned before it, and NOTHING does neither and yields 0.
    run(block(function_def("ADD", {param("A"), param("B")},
                           block(assign("ADD", bin(Op::Add, var("A"), var("B"))))),
              function_def("FIVE", {}, block(assign("FIVE", num(9)), return_stmt(num(5)))),
              function_def("NOTHING", {}, block()), assign("R1", call("ADD", {num(2), num(3)})),
              assign("R2", call("FIVE")), assign("R3", call("NOTHING"))));
    EXPECT_EQ(global("R1"), "5");
    EXPECT_EQ(global("R2"), "5");
    EXPECT_EQ(global("R3"), "0");
    EXPECT_TRUE(messages().empty());
}

TEST_F(ProcedureTest, ArgumentCountErrorsSkipTheBodyAndTheArguments) {
    // Both globals must exist beforehand: a routine's assignment to an unknown name makes a local
    // that vanishes, so a body that ran would go unnoticed.
    in().assign_variable("RAN", Value::from_int(0));
    in().assign_variable("SIDE", Value::from_int(0));
    run(block(sub_def("TWO", {param("A"), param("B")}, block(assign("RAN", num(1)))),
              function_def("EFFECT", {}, block(assign("SIDE", num(1)))),
              call_stmt("TWO", {num(1), num(2), call("EFFECT")})));
    EXPECT_EQ(global("RAN"), "0");
    EXPECT_EQ(global("SIDE"), "0");
    const auto reports = sink->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].keyword.has_value());
    EXPECT_EQ(
        reports[0].message,
        "Wrong number of arguments for 'TWO': expected 2, got 3\n  Expected signature: TWO(A, B)");
    EXPECT_EQ(reports[0].hint,
              "Check the function signature above - it shows exactly what 2 arguments are needed!");
}

TEST_F(ProcedureTest, BuiltinArgumentCountUsesItsRegisteredSignature) {
    (void)eval(call("ATN2", {num(1)}));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Wrong number of arguments for 'ATN2': expected 2, got 1\n"
                                       "  Expected signature: ATN2(Y, X)"});
}

TEST_F(ProcedureTest, ByrefInAFunctionIsRefusedAndLeavesItUndefined) {
    // The parameter is written in lower case, yet the message names it 'A'. Refusing the
    // definition registers nothing, so the call adds a second error.
    run(block(function_def("F", {param("a", true, true)}, block())));
    (void)eval(call("F", {num(1)}));
    const std::vector<std::string> expected = {
        "BYREF is not allowed in FUNCTION parameters (parameter 'A'). Use SUB if you need "
        "pass-by-reference.",
        "Undefined function or subroutine: 'F'"};
    EXPECT_EQ(messages(), expected);
}

TEST_F(ProcedureTest, NamespacedRoutinesAreCalledByShortNameInsideOnly) {
    in().set_namespace("GAME");
    run(block(function_def("NAME", {}, block(return_stmt(str("inside"))))));
    EXPECT_NE(in().functions().find("GAME.NAME"), nullptr);
    EXPECT_EQ(eval(call("NAME")).display(), "inside");
    in().set_namespace(std::nullopt);
    EXPECT_EQ(eval(call("GAME.NAME")).display(), "inside");
    // With the namespace cleared the short name finds nothing: the call reports an error and still
    // yields an integer 0.
    EXPECT_TRUE(eval(call("NAME")).is_integer_zero());
    EXPECT_EQ(messages(), std::vector<std::string>{"Undefined function or subroutine: 'NAME'"});
}

TEST_F(ProcedureTest, UserRoutineReplacesABuiltin) {
    run(block(function_def("ABS", {param("N")}, block(return_stmt(num(42))))));
    EXPECT_EQ(eval(call("ABS", {num(-1)})).display(), "42");
}

TEST_F(ProcedureTest, RoutineLocalsVanishAndCallerLocalsAreVisible) {
    // INNER's assignment finds OUTER's local and changes it from 1 to 2 instead of making its own.
    // RESULT is made a global first so that OUTER's write to it outlasts the call.
    run(block(sub_def("INNER", {}, block(assign("OUTER_LOCAL", num(2)), assign("TEMP", num(1)))),
              sub_def("OUTER", {},
                      block(assign("OUTER_LOCAL", num(1)), call_stmt("INNER"),
                            assign("RESULT", var("OUTER_LOCAL")))),
              assign("RESULT", num(0)), call_stmt("OUTER")));
    EXPECT_EQ(global("RESULT"), "2");
    EXPECT_FALSE(in().registry().exists("TEMP"));
    EXPECT_FALSE(in().registry().exists("OUTER_LOCAL"));
}

TEST_F(ProcedureTest, RunawayRecursionIsAnErrorNotACrash) {
    run(block(sub_def("DOWN", {}, block(call_stmt("DOWN"))), call_stmt("DOWN")));
    // One report for the whole chain: the levels being left must not each add their own.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("Too many nested routine calls"), std::string::npos);
    // Leaving through an error must still undo each level entered, or later calls would start with
    // less depth to use.
    EXPECT_EQ(in().call_depth(), 0u);
}

}  // namespace
}  // namespace velto::core::test
