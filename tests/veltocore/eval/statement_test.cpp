/*
 * Builds small syntax trees by hand and runs them through the statement executor, with no source
 * text or parser involved. A test hands a block to run(), then reads variables back as display
 * text through global(), reported errors through messages() or the sink, and interpreter state
 * through in(). These all look at one interpreter within a test, so the assertions describe what
 * the executed statements left behind. Several tests expect an empty message list, because a wrong
 * path could otherwise leave the right values and still report an error.
 */
#include "tree_fixture.hpp"

namespace velto::core::test {
namespace {

using Op = BinaryOp;

class StatementTest : public TreeTest {
  protected:
    // Returns n copies of X = X + 1. X is not set beforehand and an unset variable counts as 0, so
    // its final value is the number of statements that ran.
    ast::Block counting_statements(std::size_t n) {
        ast::Block out;
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(assign("X", bin(Op::Add, var("X"), num(1))));
        return out;
    }
};

// The statement that reaches the limit is counted before it runs: number 100,000 is refused, so X
// stops at 99,999 while the message says 100000. The error is reported under YIELD, the statement
// that would have prevented it.
TEST_F(StatementTest, BudgetStopsOnTheHundredThousandthStatementWithoutRunningIt) {
    run(counting_statements(100'000));
    EXPECT_EQ(global("X"), "99999");
    const auto reports = sink->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].keyword, "YIELD");
    EXPECT_EQ(
        reports[0].message,
        "Program executed too many statements without yielding (100000 stmts since last yield)");
}

TEST_F(StatementTest, YieldResetsTheBudget) {
    ast::Block statements = counting_statements(60'000);
    // The 120,000 assignments together exceed the budget of 100,000, but neither half of 60,000
    // does. The full count is reached only if the Yield sets the counter back to zero.
    statements.push_back(stmt(ast::Yield{}));
    ast::Block more = counting_statements(60'000);
    for (auto& s : more) statements.push_back(std::move(s));
    run(std::move(statements));
    EXPECT_EQ(global("X"), "120000");
    EXPECT_TRUE(messages().empty());
}

TEST_F(StatementTest, GotoJumpsWithinTheBlockAndReportsUnknownLabels) {
    // The first jump skips X = 2, so X keeps 1, and execution goes on after the label with Y = 3.
    // The unknown label then ends the block, which leaves Z unassigned and reading as 0.
    run(block(assign("X", num(1)), stmt(ast::Goto{ast::Name("SKIP")}), assign("X", num(2)),
              stmt(ast::Label{ast::Name("SKIP")}), assign("Y", num(3)),
              stmt(ast::Goto{ast::Name("NOWHERE")}), assign("Z", num(4))));
    EXPECT_EQ(global("X"), "1");
    EXPECT_EQ(global("Y"), "3");
    EXPECT_EQ(global("Z"), "0");
    const auto reports = sink->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].keyword, "GOTO");
    EXPECT_EQ(reports[0].message, "GOTO target 'NOWHERE' not found in current scope");
    EXPECT_EQ(reports[0].hint, "Labels must be defined in the same function or main program block");
}

TEST_F(StatementTest, GotoTakesTheLaterOfTwoLabelsAndLeavesNestedBlocksPending) {
    // With two labels L, the jump lands on the second, so A and B are both skipped. The check
    // joins the three display texts, not their sums: "0" + "0" + "1" gives "001".
    ast::Block body = block(stmt(ast::Goto{ast::Name("L")}), assign("A", num(1)),
                            stmt(ast::Label{ast::Name("L")}), assign("B", num(1)),
                            stmt(ast::Label{ast::Name("L")}), assign("C", num(1)));
    run(std::move(body));
    EXPECT_EQ(global("A") + global("B") + global("C"), "001");

    ast::Block nested = block(stmt(ast::Goto{ast::Name("OUT")}), assign("D", num(1)));
    // The block is moved into programs, which owns it, because execute_nested_block takes it by
    // reference. A label missing from a nested block is no error there: the target stays pending
    // for an enclosing block to resolve, hence the empty message list.
    programs.push_back(std::make_unique<ast::Block>(std::move(nested)));
    execute_nested_block(*programs.back(), in());
    EXPECT_EQ(in().pending_goto(), "OUT");
    EXPECT_TRUE(messages().empty());
}

TEST_F(StatementTest, EndStopsEverythingAndResetsTheBudget) {
    // The test keeps its own StopFlag objects and registers them with the schedule. END must reach
    // them through the registered ones, which works because copies of a flag share their state.
    const StopFlag timer(in().shared().wake);
    const StopFlag thread(in().shared().wake);
    in().schedule().timers.replace("T", timer);
    in().schedule().threads.add("W", thread);
    // END runs inside a SUB, so this also shows that it ends the whole program and not just the
    // routine: the assignment after the call never happens.
    run(block(sub_def("QUIT", {}, block(stmt(ast::End{}))), call_stmt("QUIT"),
              assign("AFTER", num(1))));
    EXPECT_TRUE(in().ended());
    EXPECT_EQ(global("AFTER"), "0");
    EXPECT_TRUE(timer.is_set());
    EXPECT_TRUE(thread.is_set());
    EXPECT_TRUE(in().shared().patterns->tick_stop_requested());
    EXPECT_EQ(in().statements_since_yield(), 0u);
}

// The sounds stopped at the end of a run: tests/veltocore/audio/audio_statements_test.cpp.
TEST_F(StatementTest, RunProgramRecordsTheDefaultScreenAndStopsActivityAtTheEnd) {
    ast::Program program{block(assign("X", num(1)))};
    // The program has no screen statement, yet run_program leaves the screen marked as initialized
    // at 640 by 480.
    run_program(program, in());
    EXPECT_EQ(global("X"), "1");
    EXPECT_TRUE(in().graphics_bus().is_screen_initialized());
    EXPECT_EQ(in().drawing().screen_size(), (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
}

TEST_F(StatementTest, StatementsOfLaterSubsystemsReportAClearInternalError) {
    run(block(stmt(ast::StopVideo{str("intro")})));
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "internal error: the StopVideo statement is not available yet"});
}

TEST_F(StatementTest, ExitForClosesAnOpenFrame) {
    in().graphics_bus().mark_screen_initialized();
    // ASSERT rather than EXPECT: if no frame were opened, the depth of 0 checked below would prove
    // nothing about ExitFor.
    ASSERT_TRUE(in().graphics_bus().begin_frame().ok());
    run(block(stmt(ast::ExitFor{})));
    EXPECT_EQ(in().graphics_bus().frame_depth(), 0);
    // No loop surrounds the statement, so nothing consumes the exit request and it can still be
    // seen after the run.
    EXPECT_TRUE(in().loop_exit_requested());
}

TEST_F(StatementTest, AssignmentTargetsBecomeTheContainersTheyNeed) {
    // Unset names turn into what their first use needs: a subscript or a member makes an object,
    // Push makes an array. O.B already holds 5, so assigning O.B.C neither replaces it nor reports
    // anything, whereas the absent O.NEW is created on the way to C.
    run(block(assign(lv_sub(lv("X"), {num(7)}), num(1)),
              assign(lv_member(lv("P"), "NAME"), str("Ann")),
              assign(lv_member(lv("P"), "AGE"), num(3)), stmt(ast::Push{ast::Name("L"), num(4)}),
              stmt(ast::Queue{ast::Name("L"), num(5)}), assign(lv_member(lv("O"), "B"), num(5)),
              assign(lv_member(lv_member(lv("O"), "B"), "C"), num(1)),
              assign(lv_member(lv_member(lv("O"), "NEW"), "C"), num(2)), assign("S1", str("one")),
              assign("S2", num(2)), stmt(ast::Swap{ast::Name("S1"), ast::Name("S2")})));
    EXPECT_EQ(global("X"), "{7: 1}");
    EXPECT_EQ(in().get_variable("P").as_object().get("AGE")->display(), "3");
    EXPECT_EQ(in().get_variable("P").as_object().get("NAME")->display(), "Ann");
    EXPECT_EQ(global("L"), "[4, 5]");
    EXPECT_EQ(in().get_variable("O").as_object().get("B")->display(), "5");
    EXPECT_EQ(in().get_variable("O").as_object().get("NEW")->display(), "{C: 2}");
    EXPECT_EQ(global("S1") + "," + global("S2"), "2,one");
    EXPECT_TRUE(messages().empty());
}

TEST_F(StatementTest, DimAndArrayBounds) {
    auto dim = [](std::string name, std::vector<ast::BoundSpec> bounds, ast::DeclaredType type) {
        return ast::DimDecl{ast::Name(std::move(name)), std::move(bounds), type};
    };
    auto size = [](double n) { return ast::BoundSpec{ast::BoundSpec::Size{num(n)}}; };
    auto range = [](double a, double b) {
        return ast::BoundSpec{ast::BoundSpec::Range{num(a), num(b)}};
    };
    std::vector<ast::DimDecl> decls;
    // A size is an element count, so A(10) has indexes 0 to 9: A(9) is the last cell, and A(20) is
    // reported with 9 as the highest valid index. A negative size gives an empty array, and the
    // reversed range 10 to 1 still gives ten elements. Without bounds, the type's own default
    // value is stored.
    decls.push_back(dim("A", {size(10)}, ast::DeclaredType::Integer));
    decls.push_back(dim("E", {size(-3)}, ast::DeclaredType::Integer));
    decls.push_back(dim("R", {range(10, 1)}, ast::DeclaredType::Float));
    decls.push_back(dim("P", {}, ast::DeclaredType::Coord));
    decls.push_back(dim("T", {}, ast::DeclaredType::Object));
    decls.push_back(dim("G", {size(2), size(2)}, ast::DeclaredType::String));
    run(block(stmt(ast::Dim{std::move(decls)}), assign(lv_sub(lv("A"), {num(9)}), num(1)),
              assign(lv_sub(lv("A"), {num(20)}), num(1))));
    EXPECT_EQ(global("A"), "[0, 0, 0, 0, 0, 0, 0, 0, 0, 1]");
    EXPECT_EQ(global("E"), "[]");
    EXPECT_EQ(in().get_variable("R").as_array().len(), 10u);
    EXPECT_EQ(global("P"), "(0, 0)");
    EXPECT_EQ(global("T"), "{}");
    EXPECT_EQ(global("G"), "[[, ], [, ]]");
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Array index out of bounds: A(20) - valid bounds are (9)"});
}

TEST_F(StatementTest, HugeDimIsAnErrorNotACrash) {
    std::vector<ast::DimDecl> decls;
    // The two sizes multiply to 1e18 elements, so the request has to be refused by its computed
    // size before any memory is taken. Only part of the message is compared.
    decls.push_back(ast::DimDecl{ast::Name("BIG"),
                                 {ast::BoundSpec{ast::BoundSpec::Size{num(1e9)}},
                                  ast::BoundSpec{ast::BoundSpec::Size{num(1e9)}}},
                                 ast::DeclaredType::Integer});
    run(block(stmt(ast::Dim{std::move(decls)})));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("Array too large"), std::string::npos);
}

TEST_F(StatementTest, ConstAndErase) {
    // The refused assignment does not stop the block. The constant keeps 5, the later statements
    // still run, and erasing Q adds no second message.
    run(block(stmt(ast::Const{ast::Name("LIMIT"), num(5)}), assign("LIMIT", num(6)),
              assign("Q", num(1)), stmt(ast::Erase{{ast::Name("Q")}})));
    EXPECT_EQ(global("LIMIT"), "5");
    EXPECT_EQ(messages(), std::vector<std::string>{"Cannot assign to constant 'LIMIT'"});
}

TEST_F(StatementTest, ErasedArraysBecomeZero) {
    run(block(stmt(ast::Push{ast::Name("L"), num(4)}), stmt(ast::Erase{{ast::Name("L")}})));
    // Checks the kind as well as the value: after ERASE the name holds the Integer 0, not an empty
    // array.
    EXPECT_TRUE(in().get_variable("L").is_integer_zero());
}

}  // namespace
}  // namespace velto::core::test
