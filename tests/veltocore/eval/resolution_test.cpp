// Names of the program tree are resolved once and remembered (in the tree and per context);
// what they resolve to must still follow every later definition, scope and run.
#include "tree_fixture.hpp"

namespace velto::core::test {
namespace {

using Op = BinaryOp;

class ResolutionTest : public TreeTest {};

TEST_F(ResolutionTest, OneVariableNodeFollowsAssignmentsScopesAndLocals) {
    const ast::Expr read = var("LATE");
    EXPECT_EQ(shown(read), "INTEGER 0");  // never assigned: nothing to remember yet
    in().assign_variable("LATE", Value::from_int(5));
    EXPECT_EQ(shown(read), "INTEGER 5");
    in().registry().push_scope();
    in().registry().declare_local("LATE", Value::from_text("local"));
    EXPECT_EQ(shown(read), "STRING local");
    in().registry().push_scope();
    EXPECT_EQ(shown(read), "STRING local");  // a caller's local, seen through dynamic scope
    in().registry().declare_local("LATE", Value::from_int(7));
    EXPECT_EQ(shown(read), "INTEGER 7");
    in().pop_scope();
    EXPECT_EQ(shown(read), "STRING local");
    in().pop_scope();
    EXPECT_EQ(shown(read), "INTEGER 5");
}

TEST_F(ResolutionTest, OneTreeRunsOnSeveralInterpretersWithoutSharingVariables) {
    ast::Block body = block(assign("N", bin(Op::Add, var("N"), num(1))));
    execute_block(body, in());
    execute_block(body, in());
    auto other = Interpreter::create({});
    other->assign_variable("N", Value::from_int(40));
    execute_block(body, *other);
    EXPECT_EQ(global("N"), "2");
    EXPECT_EQ(other->get_variable("N").display(), "41");
}

TEST_F(ResolutionTest, OneCallNodeFollowsDefinitionsAndContainers) {
    const ast::Expr element = call("PICK", {num(1)});
    Object members = Object::make();
    members.insert("1", Value::from_text("one"));
    in().assign_variable("PICK", Value::from_object(members));
    EXPECT_EQ(shown(element), "STRING one");
    in().assign_variable("PICK", Value::from_array(ArrayRef::make(Array::from_values(
                                     {Value::from_int(10), Value::from_int(20)}))));
    EXPECT_EQ(shown(element), "INTEGER 20");
    run(block(
        function_def("PICK", {param("I")}, block(return_stmt(bin(Op::Mul, var("I"), num(3)))))));
    EXPECT_EQ(shown(element), "FLOAT 3");
    run(block(
        function_def("PICK", {param("I")}, block(return_stmt(bin(Op::Add, var("I"), num(3)))))));
    EXPECT_EQ(shown(element), "FLOAT 4");
}

TEST_F(ResolutionTest, AliasesStayWithTheCallThatMadeThem) {
    // SUB OUTER(N): N = N + 1, then a FUNCTION with its own N and a FUNCTION without one.
    run(block(
        function_def("OWN", {param("N")}, block(assign("N", num(100)), return_stmt(var("N")))),
        function_def("CALLERS", {}, block(assign("N", num(7)))),
        sub_def(
            "OUTER", {param("N")},
            block(assign("N", bin(Op::Add, var("N"), num(1))), assign("AFTER_INCREMENT", var("X")),
                  assign("FROM_OWN", call("OWN", {var("N")})), assign("AFTER_OWN", var("X")),
                  assign("IGNORED", call("CALLERS")))),
        assign("AFTER_INCREMENT", num(0)), assign("FROM_OWN", num(0)), assign("AFTER_OWN", num(0)),
        assign("X", num(1)), call_stmt("OUTER", {var("X")})));
    EXPECT_EQ(global("AFTER_INCREMENT"), "2");  // written through at once
    EXPECT_EQ(global("FROM_OWN"), "100");
    EXPECT_EQ(global("AFTER_OWN"), "2");  // OWN's N is its own
    EXPECT_EQ(global("X"), "7");          // CALLERS changed OUTER's N, copied back at the end
    EXPECT_TRUE(messages().empty());
}

// The routine named by NAMES(N >= 2) called with N: LEAF(N) for N below 2, else STEP(N).
ast::Expr pick(const ast::Expr& n) {
    ast::Expr routine(ast::Deref{ast::Box<ast::Expr>(call("NAMES", {bin(Op::Ge, n, num(2))}))});
    return subscript(std::move(routine), {n});
}

TEST_F(ResolutionTest, RecursionRestoresEachCallersParameter) {
    const ast::Expr n = var("N");
    run(block(assign("NAMES", ast::Expr(ast::ArrayLiteral{{str("leaf"), str("step")}})),
              function_def("LEAF", {param("N")}, block(assign("LEAF", var("N")))),
              function_def("STEP", {param("N")},
                           block(assign("STEP", bin(Op::Add, pick(bin(Op::Sub, n, num(1))),
                                                    pick(bin(Op::Sub, n, num(2))))))),
              assign("N", num(-1)), assign("R", pick(num(12)))));
    EXPECT_EQ(global("R"), "144");
    EXPECT_EQ(global("N"), "-1");
    EXPECT_EQ(in().registry().scope_depth(), 1u);
    EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace velto::core::test
