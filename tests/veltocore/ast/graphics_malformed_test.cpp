// Trees the grammar cannot produce stop the graphics builders with an internal error instead of
// building a statement with made-up operands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "veltocore/ast/build.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::ast {
namespace {

using core::Pair;
using core::Rule;

// All pairs span the two characters "NE"-like text given to the parse tree.
Pair pair(Rule rule, std::vector<Pair> inner = {}) {
    return Pair{rule, 0, 2, std::move(inner)};
}

std::string build_error(const std::string& text, Pair statement) {
    auto source = std::make_shared<const std::string>(text);
    std::vector<Pair> pairs{
        pair(Rule::program, {pair(Rule::statement, {pair(Rule::graphics_stmt, {statement})})})};
    const velto::Result<Program> program = build_program(core::ParseTree(source, pairs));
    return program.ok() ? "built" : program.error();
}

TEST(GraphicsMalformedTree, NamesTheRuleThatCannotStandThere) {
    const std::string prefix = "internal error: entered unreachable code";
    EXPECT_EQ(build_error("xx", pair(Rule::free_stmt, {pair(Rule::ident)})),
              prefix + ": Unexpected free sub-rule: ident");
    EXPECT_EQ(build_error("xx", pair(Rule::boundary_stmt, {pair(Rule::free_stmt)})),
              prefix + ": Unexpected boundary rule: free_stmt");

    const auto slope_with = [](std::vector<Pair> inner) {
        return pair(Rule::boundary_stmt,
                    {pair(Rule::boundary_add_stmt,
                          {pair(Rule::boundary_modifier,
                                {pair(Rule::boundary_slope_mod, std::move(inner))})})});
    };
    EXPECT_EQ(build_error("xx", slope_with({})),
              prefix + ": grammar guarantees slope_dir follows SLOPE");
    EXPECT_EQ(build_error("UP", slope_with({pair(Rule::slope_dir)})),
              prefix + ": grammar restricts slope_dir to compass values, got up");
}

TEST(GraphicsMalformedTree, MissingOperandsAreNotFilledIn) {
    const std::string error = "internal error: entered unreachable code";
    for (const Pair& statement : {
             pair(Rule::scene_stmt),                                 // no name, no block
             pair(Rule::set_sprite_stmt, {pair(Rule::expression)}),  // no form
             pair(Rule::putimage_stmt),                              // no position or image
             pair(Rule::reserve_sprite_stmt),                        // no variable
             pair(Rule::free_stmt, {pair(Rule::free_image_stmt)}),   // no target
         }) {
        EXPECT_EQ(build_error("xx", statement), error) << core::rule_name(statement.rule);
    }
}

}  // namespace
}  // namespace velto::ast
