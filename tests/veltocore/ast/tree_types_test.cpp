// The program tree's value semantics: deep copies, moves across kinds, kind numbering.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "veltocore/ast/print_tree.hpp"
#include "veltocore/ast/program.hpp"

namespace velto::ast {
namespace {

Expr var(std::string_view name) {
    return Variable{Name(std::string(name))};
}

// Builds the equivalent of FOR I = 1 TO 3 STEP -1 around a PRINT of the given name. The optional
// step, the nested unary operand and the body list give a copy several levels of owned data to
// duplicate.
Statement loop_printing(std::string_view name) {
    For loop;
    loop.variable = Name("I");
    loop.start = Number{1};
    loop.end = Number{3};
    loop.step = Expr(Unary{UnaryOp::Neg, Expr(Number{1})});
    Print print;
    print.items.push_back(var(name));
    loop.body.push_back(Statement{std::move(print), {}});
    return Statement{std::move(loop), SourcePosition{nullptr, 4, 2}};
}

// The copy is changed at three depths: its step, an expression inside a nested statement, and the
// length of its body. Storage shared with the original would show there as step=2, as B in place
// of A, or as an extra Yield.
TEST(TreeTypes, CopyIsDeepAndLeavesTheOriginalAlone) {
    const Statement original = loop_printing("A");
    Statement copy = original;
    For& loop = copy.kind.get<For>();
    *loop.step = Number{2};
    loop.body[0].kind.get<Print>().items[0] = var("B");
    loop.body.push_back(Statement{Yield{}, {}});

    EXPECT_EQ(print_statement(original),
              "For{variable=I, start=1, end=3, step=(-1), body=[Print{items=[A]}]}");
    EXPECT_EQ(print_statement(copy),
              "For{variable=I, start=1, end=3, step=2, body=[Print{items=[B]}; Yield{}]}");
}

// The kind number follows whichever record is held, and get_if gives null for the others. The move
// replaces an End with a Goto, and the moved-from statement must still accept a new value.
TEST(TreeTypes, AssigningAcrossKindsReplacesTheRecord) {
    Statement statement = loop_printing("A");
    statement.kind = Goto{Name("DONE")};
    EXPECT_EQ(statement.kind_number(), Kind::Goto);
    EXPECT_EQ(print_statement(statement), "Goto{label=DONE}");

    Statement moved_into = Statement{End{}, {}};
    moved_into = std::move(statement);
    ASSERT_NE(get_if<Goto>(&moved_into.kind), nullptr);
    EXPECT_EQ(get_if<For>(&moved_into.kind), nullptr);

    statement = moved_into;  // reuse after move
    EXPECT_EQ(print_statement(statement), "Goto{label=DONE}");
}

// Copying an empty operand yields an empty one and must not read through it. A filled one gets its
// own expression, so writing 9 through `present` leaves "x" in the copy.
TEST(TreeTypes, OptionalOperandsCopyOnlyWhenPresent) {
    OptExpr absent;
    OptExpr present = Expr(String{"x"});
    OptExpr copy_of_absent = absent;
    OptExpr copy_of_present = present;
    *present = Number{9};
    EXPECT_FALSE(copy_of_absent);
    ASSERT_TRUE(copy_of_present);
    EXPECT_EQ(print_expr(*copy_of_present), "\"x\"");
    present = std::nullopt;
    EXPECT_FALSE(present.has_value());
}

// These numbers are positions in the kind table, so a kind inserted in the middle shifts the ones
// after it and breaks the cases below. 169 is the last kind, and 170 must give "?" instead of
// reading past the table.
TEST(TreeTypes, KindNumbersFollowTheKindTable) {
    struct Case {
        std::size_t number;
        std::string_view name;
    };
    const Case cases[] = {
        {0, "Assignment"},        {33, "Comment"},   {59, "End"},        {96, "SetSprite"},
        {114, "SetSpriteShader"}, {139, "Veltonet"}, {169, "WaitVideo"}, {170, "?"}};
    for (const Case& c : cases) EXPECT_EQ(kind_name(c.number), c.name) << c.number;
    // These two are checked while compiling, so a shifted number stops the build before a test can
    // run.
    static_assert(kind_number_v<SetSpriteShader> == 114);
    static_assert(kind_number_v<ForSprites> == 108);
    EXPECT_EQ(expr_kind_name(13), "Binary");
    EXPECT_EQ(Expr(Subscript{}).kind(), 9u);
}

// The hash has to equal that of the plain text, or a lookup by string_view would search the wrong
// bucket of a table filled by Name.
TEST(TreeTypes, NamesCarryTheHashThatTextLookupsUse) {
    const Name name("PLAYER_X$");
    EXPECT_EQ(name.hash(), std::hash<std::string_view>{}("PLAYER_X$"));
    EXPECT_EQ(name, Name("PLAYER_X$"));
    EXPECT_FALSE(name == Name("PLAYER_Y$"));
}

}  // namespace
}  // namespace velto::ast
