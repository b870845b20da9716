/*
 * Evaluates expression trees built directly by the fixture's helpers and compares the result as
 * its type name followed by its value, so an Integer 3 and a Float 3 count as different. Variables
 * are assigned first, then each tree is evaluated against that state, and some calls change it for
 * the cases that follow. Errors do not stop a plain evaluation: a substitute value is used and the
 * message is added to a list that grows through the test. The checks on that list therefore depend
 * on the order in which the cases run.
 */
#include <limits>

#include "tree_fixture.hpp"

namespace velto::core::test {
namespace {

using Op = BinaryOp;

class ExpressionTest : public TreeTest {};

// Number literals in these trees are Floats, as the first case shows. Integer arithmetic is
// reached through variables, which is why ONE + FOUR gives an Integer while ONE + 0.5 gives a
// Float.
TEST_F(ExpressionTest, Operators) {
    // The lowest Integer is where results stop fitting. MIN - ONE wraps round to the highest
    // Integer, and MIN * MIN, which is 2 to the power 126, keeps just its low 64 bits, all zero.
    in().assign_variable("MIN", Value::from_int(INT64_MIN));
    in().assign_variable("ONE", Value::from_int(1));
    in().assign_variable("FOUR", Value::from_int(4));
    in().assign_variable("SEVEN", Value::from_int(7));
    in().assign_variable("NAN", Value::from_float(std::numeric_limits<double>::quiet_NaN()));
    struct Case {
        const char* what;
        ast::Expr expr;
        const char* expected;
    };
    const Case cases[] = {
        {"literal", num(3), "FLOAT 3"},
        {"7 \\ 2", bin(Op::IntDiv, num(7), num(2)), "INTEGER 3"},
        {"-7 \\ 2", bin(Op::IntDiv, neg(num(7)), num(2)), "INTEGER -3"},
        {"7 MOD 3", bin(Op::Mod, num(7), num(3)), "INTEGER 1"},
        {"-7 MOD 3", bin(Op::Mod, neg(num(7)), num(3)), "INTEGER -1"},
        {"7.9 \\ 2", bin(Op::IntDiv, num(7.9), num(2)), "INTEGER 3"},
        {"7.9 MOD 2", bin(Op::Mod, num(7.9), num(2)), "INTEGER 1"},
        {"MIN \\ -1", bin(Op::IntDiv, var("MIN"), neg(num(1))), "INTEGER -9223372036854775808"},
        {"MIN MOD -1", bin(Op::Mod, var("MIN"), neg(num(1))), "INTEGER 0"},
        {"ONE / FOUR", bin(Op::Div, var("ONE"), var("FOUR")), "FLOAT 0.25"},
        {"ONE + FOUR", bin(Op::Add, var("ONE"), var("FOUR")), "INTEGER 5"},
        {"\"a\" + 1", bin(Op::Add, str("a"), num(1)), "STRING a1"},
        {"\"5\" - 2", bin(Op::Sub, str("5"), num(2)), "FLOAT 3"},
        {"\"ab\" * 2", bin(Op::Mul, str("ab"), num(2)), "STRING abab"},
        {"1 < 2", bin(Op::Lt, num(1), num(2)), "INTEGER 1"},
        {"2 < 1", bin(Op::Lt, num(2), num(1)), "INTEGER 0"},
        {"\"abc\" <= 0", bin(Op::Le, str("abc"), num(0)), "INTEGER 1"},
        {"\"abc\" >= 0", bin(Op::Ge, str("abc"), num(0)), "INTEGER 1"},
        {"\"abc\" = 0", bin(Op::Eq, str("abc"), num(0)), "INTEGER 0"},
        {"\"abc\" <> 0", bin(Op::Ne, str("abc"), num(0)), "INTEGER 1"},
        {"NaN < 1", bin(Op::Lt, var("NAN"), num(1)), "INTEGER 0"},
        {"NaN >= 1", bin(Op::Ge, var("NAN"), num(1)), "INTEGER 0"},
        {"0 / 0", bin(Op::Div, num(0), num(0)), "FLOAT 0"},
        {"2 AND 3", bin(Op::And, num(2), num(3)), "INTEGER 1"},
        {"0 OR \"\"", bin(Op::Or, num(0), str("")), "INTEGER 0"},
        {"NOT 0", not_(num(0)), "INTEGER 1"},
        {"NOT 5", not_(num(5)), "INTEGER 0"},
        {"NOT \"\"", not_(str("")), "INTEGER 1"},
        {"never assigned", var("NOBODY"), "INTEGER 0"},
        // Integer and Float operands mixed and at their limits.
        {"MIN - ONE", bin(Op::Sub, var("MIN"), var("ONE")), "INTEGER 9223372036854775807"},
        {"MIN * MIN", bin(Op::Mul, var("MIN"), var("MIN")), "INTEGER 0"},
        {"MIN \\ ONE", bin(Op::IntDiv, var("MIN"), var("ONE")), "INTEGER -9223372036854775808"},
        {"-7 MOD FOUR", bin(Op::Mod, neg(var("SEVEN")), var("FOUR")), "INTEGER -3"},
        {"ONE = 1", bin(Op::Eq, var("ONE"), num(1)), "INTEGER 1"},
        {"FOUR > 3.5", bin(Op::Gt, var("FOUR"), num(3.5)), "INTEGER 1"},
        {"ONE + 0.5", bin(Op::Add, var("ONE"), num(0.5)), "FLOAT 1.5"},
        {"NaN = NaN", bin(Op::Eq, var("NAN"), var("NAN")), "INTEGER 0"},
        {"NaN <> NaN", bin(Op::Ne, var("NAN"), var("NAN")), "INTEGER 1"},
        {"NaN AND ONE", bin(Op::And, var("NAN"), var("ONE")), "INTEGER 1"},
        {"ONE OR 0", bin(Op::Or, var("ONE"), num(0)), "INTEGER 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.expr), c.expected) << c.what;
    // MIN \ -1 is the one quotient that does not fit; only 0 / 0 was a division by zero.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Integer overflow: -9223372036854775808 \\ -1 does not fit in an Integer",
                  "Division by zero"}));
}

TEST_F(ExpressionTest, DivisionByZeroReportsAndGoesOnWithZero) {
    EXPECT_EQ(shown(bin(Op::Div, num(1), num(0))), "FLOAT 0");
    EXPECT_EQ(shown(bin(Op::Mod, num(5), num(0))), "INTEGER 0");
    EXPECT_EQ(shown(bin(Op::IntDiv, num(5), num(0.5))), "INTEGER 0");  // 0.5 truncates to 0
    // The same three operators again with Integer operands, since the literals above are Floats.
    in().assign_variable("ZERO", Value::from_int(0));
    in().assign_variable("FIVE", Value::from_int(5));
    EXPECT_EQ(shown(bin(Op::Div, var("FIVE"), var("ZERO"))), "FLOAT 0");
    EXPECT_EQ(shown(bin(Op::IntDiv, var("FIVE"), var("ZERO"))), "INTEGER 0");
    EXPECT_EQ(shown(bin(Op::Mod, var("FIVE"), var("ZERO"))), "INTEGER 0");
    const auto reports = sink->reports();
    // Six divisions, one report each. The size is asserted because the first entry is read next.
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_FALSE(reports[0].keyword.has_value());
    EXPECT_EQ(reports[0].hint,
              "Try checking first: `IF divisor <> 0 THEN result = value / divisor`");
}

// The left operands, 0 for AND and 1 for OR, already settle the result, so a shortcut would skip F
// without changing the value. The counter is what shows that F ran.
TEST_F(ExpressionTest, AndOrEvaluateBothOperands) {
    in().assign_variable("CALLS", Value::from_int(0));  // a global, so F's update outlives F
    run(block(function_def(
        "F", {}, block(assign("CALLS", bin(Op::Add, var("CALLS"), num(1))), return_stmt(num(1))))));
    EXPECT_EQ(shown(bin(Op::And, num(0), call("F"))), "INTEGER 0");
    EXPECT_EQ(shown(bin(Op::Or, num(1), call("F"))), "INTEGER 1");
    // One call from the AND and one from the OR.
    EXPECT_EQ(global("CALLS"), "2");
}

// Arithmetic over plain reads is computed without building values; these are the places where
// that could differ from the ordinary evaluation.
TEST_F(ExpressionTest, ArithmeticKeepsOrderErrorsAndSpecialReads) {
    // BUMP adds 10 to X and returns 1.
    run(block(
        function_def("BUMP", {},
                     block(assign("X", bin(Op::Add, var("X"), num(10))), return_stmt(num(1)))),
        function_def("TWICE", {param("N")}, block(return_stmt(bin(Op::Mul, var("N"), num(2)))))));
    // Set after the routines are defined and then changed by the cases. X + BUMP() is 1 + 1 = 2
    // and leaves X at 11; BUMP() + X raises X to 21 before reading it, giving 1 + 21 = 22. Moving
    // or adding a case that calls BUMP changes what later ones see.
    in().assign_variable("X", Value::from_int(1));
    in().assign_variable("WORD", Value::from_text("ab"));
    // One cell of each kind, because the kind is known just when the cell is read: adding 1 to the
    // text cell has to join, not add.
    in().assign_variable(
        "CELLS", Value::from_array(ArrayRef::make(Array::from_values(
                     {Value::from_int(5), Value::from_text("t"), Value::from_float(0.5)}))));
    // The value comes from the callback, so a read that looks for a stored variable alone would
    // miss it.
    in().registry().register_pseudo_variable("SEVEN", [] { return Value::from_int(7); });
    struct Case {
        const char* what;
        ast::Expr expr;
        const char* expected;
    };
    // CELLS(2.9) truncates its index to 2 and reads 0.5, giving 2 after the multiplication.
    // CELLS(9) lies past the end and reads as 0.
    const Case cases[] = {
        {"X + BUMP(): X read first", bin(Op::Add, var("X"), call("BUMP")), "FLOAT 2"},
        {"BUMP() + X: X read after", bin(Op::Add, call("BUMP"), var("X")), "FLOAT 22"},
        {"(X - X) * 2 + CELLS(0)",
         bin(Op::Add, bin(Op::Mul, bin(Op::Sub, var("X"), var("X")), num(2)),
             call("CELLS", {num(0)})),
         "FLOAT 5"},
        {"CELLS(1) + 1: a text cell", bin(Op::Add, call("CELLS", {num(1)}), num(1)), "STRING t1"},
        {"CELLS(2.9) * 4", bin(Op::Mul, call("CELLS", {num(2.9)}), num(4)), "FLOAT 2"},
        {"CELLS(9) + 1: out of range", bin(Op::Add, call("CELLS", {num(9)}), num(1)), "FLOAT 1"},
        {"WORD + 1", bin(Op::Add, var("WORD"), num(1)), "STRING ab1"},
        {"SEVEN * 2: a pseudo-variable", bin(Op::Mul, var("SEVEN"), num(2)), "FLOAT 14"},
        {"TWICE(3) - 1: a routine", bin(Op::Sub, call("TWICE", {num(3)}), num(1)), "FLOAT 5"},
        {"-X < NOT 0", bin(Op::Lt, neg(var("X")), not_(num(0))), "INTEGER 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.expr), c.expected) << c.what;
    // This also covers the read past the end of CELLS, which must stay silent. It has to come
    // before the division below adds its message.
    EXPECT_TRUE(messages().empty());
    // A division by zero deep inside is reported once, and its substitute used.
    EXPECT_EQ(shown(bin(Op::Add, bin(Op::Mul, bin(Op::Div, var("X"), num(0)), num(3)), num(1))),
              "FLOAT 1");
    // The quotient is replaced by 0, so the rest works out as 0 * 3 + 1 = 1.
    EXPECT_EQ(messages(), std::vector<std::string>{"Division by zero"});
}

// The same expression is evaluated inside and outside the namespace. Inside it LIVES finds
// GAME.LIVES, 5 + 5 = 10; once the namespace is cleared the plain variable is read again, 1 + 1 =
// 2.
TEST_F(ExpressionTest, ArithmeticReadsTheNamespacedVariableFirst) {
    in().assign_variable("LIVES", Value::from_int(1));
    in().set_namespace("GAME");
    in().assign_variable("GAME.LIVES", Value::from_int(5));
    EXPECT_EQ(shown(bin(Op::Add, var("LIVES"), var("LIVES"))), "INTEGER 10");
    in().set_namespace(std::nullopt);
    EXPECT_EQ(shown(bin(Op::Add, var("LIVES"), var("LIVES"))), "INTEGER 2");
}

TEST_F(ExpressionTest, ArithmeticOnGlobalsOnceOtherThreadsMayRun) {
    // Assigned before the scope is pushed, which makes G a global, while L exists just in the
    // pushed scope. The product therefore mixes both kinds of read: 6 * 0.5 = 3.
    in().assign_variable("G", Value::from_int(6));
    in().registry().push_scope();
    in().registry().declare_local("L", Value::from_float(0.5));
    enable_concurrency();  // globals are read under their lock from now on
    EXPECT_EQ(shown(bin(Op::Mul, var("G"), var("L"))), "FLOAT 3");
    // Undoes the push_scope above.
    in().pop_scope();
}

// Reads that find nothing give Integer 0, and nearly all of them do so silently: a missing member,
// a member of an array, an index past the end, too many indices. Just indexing a String is
// reported.
TEST_F(ExpressionTest, MembersAndSubscripts) {
    in().assign_variable("C", Value::from_coordinate(Coordinate::from_xy(3, 4)));
    Object object = Object::make();
    object.insert("HP", Value::from_int(9));
    object.insert("NAME", Value::from_text("Ann"));
    in().assign_variable("O", Value::from_object(object));
    in().assign_variable("S", Value::from_text("text"));
    in().assign_variable("PLAYER", Value::from_object(object));
    in().assign_variable("PLAYER.HP", Value::from_int(77));  // a dotted variable wins
    // One dimension of ten cells, each holding 5, so 9 is the last valid index and 10 the first
    // outside.
    in().assign_variable("A", Value::from_array(ArrayRef::make(Array::make(
                                  std::vector<std::uint64_t>{10}, Value::from_int(5)))));
    // The text is used as a name when dereferenced. It is in lower case and dotted, so it has to
    // resolve to member HP of O.
    in().assign_variable("N$", Value::from_text("o.hp"));
    struct Case {
        ast::Expr expr;
        const char* expected;
    };
    const Case cases[] = {
        {member(var("C"), "y"), "FLOAT 4"},
        {member(var("C"), "Z"), "FLOAT 0"},
        {member(var("O"), "hp"), "INTEGER 9"},
        {member(var("O"), "missing"), "INTEGER 0"},
        {member(var("PLAYER"), "hp"), "INTEGER 77"},
        {member(var("A"), "X"), "INTEGER 0"},
        {call("A", {num(9)}), "INTEGER 5"},
        {call("A", {num(10)}), "INTEGER 0"},
        {call("A", {num(1), num(2)}), "INTEGER 0"},
        {call("O", {str("hp")}), "INTEGER 9"},
        {call("O", {}), "INTEGER 0"},
        {subscript(member(var("O"), "name"), {}), "INTEGER 0"},
        {deref("N$"), "INTEGER 9"},
        // Made without the key and dotted name that the builder adds.
        {ast::Expr(ast::MemberAccess{ast::Box<ast::Expr>(var("O")), "hp", {}, {}}), "INTEGER 9"},
        {ast::Expr(ast::MemberAccess{ast::Box<ast::Expr>(var("PLAYER")), "hp", {}, {}}),
         "INTEGER 77"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.expr), c.expected);
    EXPECT_EQ(messages().size(), 1u);  // O.NAME() indexes a String
    EXPECT_EQ(messages()[0], "Cannot index with () - expected an array but got STRING");
}

// Each failing expression still yields an Integer 0, so evaluation can go on; the fault shows just
// in the messages.
TEST_F(ExpressionTest, MemberAndIndexErrors) {
    in().assign_variable("C", Value::from_coordinate(Coordinate::from_xy(3, 4)));
    in().assign_variable("S", Value::from_text("text"));
    Object object = Object::make();
    object.insert("NAME", Value::from_text("Ann"));
    in().assign_variable("O", Value::from_object(object));
    in().assign_variable("THREE", Value::from_int(3));
    // U is never assigned and O has no member LIST, and both are reported as not initialized. S
    // and O.NAME do hold something, so their messages name the type found instead.
    const ast::Expr failing[] = {
        member(var("C"), "Q"),
        member(var("U"), "name"),
        member(var("S"), "name"),
        subscript(member(var("O"), "list"), {num(1)}),
        subscript(member(var("O"), "name"), {num(1), str("x")}),
        call("THREE", {num(5)}),
    };
    for (const ast::Expr& e : failing) EXPECT_TRUE(eval(e).is_integer_zero());
    // One message for each expression, in the same order. Member names appear as written in the
    // tree, and several indices are listed by their displayed values, as in (1, x).
    const std::vector<std::string> expected = {
        "Coordinate has no property '.Q' - valid properties are .X, .Y, .Z, .W",
        "Cannot access '.name' - variable is not initialized as an object or array",
        "Cannot access '.name' - expected an object but got STRING",
        "Cannot index with (1) - variable is not initialized as an array",
        "Cannot index with (1, x) - expected an array but got STRING",
        "Undefined function or subroutine: 'THREE'",
    };
    EXPECT_EQ(messages(), expected);
    // The indices match the list of expressions. The keyword follows the kind of error: a bad
    // coordinate property, a value that was never set up, or a call to an unknown routine, since
    // THREE holds a plain number and can't be indexed.
    const auto reports = sink->reports();
    EXPECT_EQ(reports[0].keyword, "COORDINATE");
    EXPECT_FALSE(reports[0].hint.has_value());
    EXPECT_EQ(reports[1].keyword, "DIM");
    EXPECT_EQ(reports[5].keyword, "FUNCTION");
}

// The product would need 2 * 10^18 characters. Unlike a division by zero, this error has no
// substitute value: the assignment to Y after it must not run, yet control returns to the test
// normally.
TEST_F(ExpressionTest, HugeTextEndsTheRunInsteadOfCrashing) {
    run(block(assign("X", bin(Op::Mul, str("ab"), num(1e18))), assign("Y", num(1))));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("Text too large"), std::string::npos);
    // Y was never assigned, and such a variable reads as 0.
    EXPECT_EQ(global("Y"), "0");  // the run stopped
}

}  // namespace
}  // namespace velto::core::test
