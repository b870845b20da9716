// SHADER blocks: parameters with their types and defaults, the drawing statements, and the
// shader expression trees, * and / before + and -, each grouped from the left; and the shader
// argument list of sprites and layers.
#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "statement_cases.hpp"
#include "veltocore/ast/media_builders.hpp"

namespace velto::ast {
namespace {

using testing::expect_trees;
using testing::TreeCase;

// Names are upper-cased and the type word is read in either case. rgb() fills in alpha=1, so both
// colour calls end in the same four-part Color. A parameter without DEFAULT prints
// default_value=None{} instead of dropping the field.
TEST(MediaShaderBuilder, ParametersKeepTypeAndDefault) {
    const TreeCase cases[] = {
        {"SHADER \"tint\"\nUSE COLOR tint DEFAULT rgb(1, 0.5, 0)\nUSE COLOR t2 DEFAULT "
         "RGBA(1, 0.5, 0, 0.25)\nUSE NUMBER n DEFAULT 2\nUSE image Noise\nEND SHADER",
         "ShaderDef{name=\"tint\", params=[ShaderParam{name=TINT, kind=Color, default_value=Color{"
         "red=1, green=0.5, blue=0, alpha=1}}, ShaderParam{name=T2, kind=Color, default_value="
         "Color{red=1, green=0.5, blue=0, alpha=0.25}}, ShaderParam{name=N, kind=Number, "
         "default_value=Number{value=2}}, ShaderParam{name=NOISE, kind=Image, "
         "default_value=None{}}]}"},
        // Type and default are not checked against each other.
        {"SHADER \"s\"\nUSE IMAGE i DEFAULT 3\nEND SHADER",
         "ShaderDef{name=\"s\", params=[ShaderParam{name=I, kind=Image, default_value=Number{"
         "value=3}}]}"},
    };
    expect_trees(cases);
}

// Grouping shows only in the nesting, since parentheses leave no node of their own. `a - b - c`
// must be Sub(Sub(a, b), c): with 5, 3 and 1 that is 1, while grouping from the right would give
// 3. A minus sign takes in the swizzle after it, so `-x.r` negates x.r, but it binds tighter than
// division, so `-screen_size / TICK` divides the negated size.
TEST(MediaShaderBuilder, ProductsBindTighterThanSumsAndEachGroupsFromTheLeft) {
    const TreeCase cases[] = {
        {"SHADER \"s\"\nWHEN DRAWING\nx = a + b * c\nc = -x.r\nv = uv - -screen_size / TICK\n"
         "END WHEN\nEND SHADER",
         "ShaderDef{name=\"s\", statements=[Assign{name=X, value=Arith{op=Add, left=Ident{name=A}, "
         "right=Arith{op=Mul, left=Ident{name=B}, right=Ident{name=C}}}}, Assign{name=C, "
         "value=Negate{operand=Swizzle{base=Ident{name=X}, components=\"r\"}}}, Assign{name=V, "
         "value=Arith{op=Sub, left=Builtin{which=Uv}, right=Arith{op=Div, left=Negate{operand="
         "Builtin{which=ScreenSize}}, right=Builtin{which=Tick}}}}]}"},
        {"SHADER \"s\"\nWHEN DRAWING\nw = a - b - c\ny = a * b + c / d - e\nz = a / b * c\n"
         "q = (a + b) * c\nEND WHEN\nEND SHADER",
         "ShaderDef{name=\"s\", statements=[Assign{name=W, value=Arith{op=Sub, left=Arith{op=Sub, "
         "left=Ident{name=A}, right=Ident{name=B}}, right=Ident{name=C}}}, Assign{name=Y, "
         "value=Arith{op=Sub, left=Arith{op=Add, left=Arith{op=Mul, left=Ident{name=A}, "
         "right=Ident{name=B}}, right=Arith{op=Div, left=Ident{name=C}, right=Ident{name=D}}}, "
         "right=Ident{name=E}}}, Assign{name=Z, value=Arith{op=Mul, left=Arith{op=Div, "
         "left=Ident{name=A}, right=Ident{name=B}}, right=Ident{name=C}}}, Assign{name=Q, "
         "value=Arith{op=Mul, left=Arith{op=Add, left=Ident{name=A}, right=Ident{name=B}}, "
         "right=Ident{name=C}}}]}"},
    };
    expect_trees(cases);
}

// A function name without parentheses is an ordinary name, so `sin` becomes Ident{SIN} while
// `rnd()` is a call with no arguments to print. Builtins match as whole words in either case:
// `time` is one, `timer` is a name. A swizzle may follow a parenthesised expression, and SET COLOR
// builds its own statement kind instead of an Assign.
TEST(MediaShaderBuilder, TermsAreCallsSwizzlesBuiltinsNamesOrNumbers) {
    const TreeCase cases[] = {
        {"SHADER \"s\"\nWHEN DRAWING\nt = time\ns = sin\nSET COLOR = mix(IMAGE, rgb(1, 0, 0), 0.5)"
         "\nq = (UV * 2).xy\nn = rnd()\nk = timer.x + SmoothStep(0, 1, .5)\nEND WHEN\nEND SHADER",
         "ShaderDef{name=\"s\", statements=[Assign{name=T, value=Builtin{which=Time}}, Assign{"
         "name=S, value=Ident{name=SIN}}, SetColor{value=FuncCall{func=Mix, args=[Builtin{"
         "which=Image}, FuncCall{func=Rgb, args=[Const{value=1}, Const{value=0}, Const{value=0}]}, "
         "Const{value=0.5}]}}, Assign{name=Q, value=Swizzle{base=Arith{op=Mul, left=Builtin{"
         "which=Uv}, right=Const{value=2}}, components=\"xy\"}}, Assign{name=N, value=FuncCall{"
         "func=Rnd}}, Assign{name=K, value=Arith{op=Add, left=Swizzle{base=Ident{name=TIMER}, "
         "components=\"x\"}, right=FuncCall{func=Smoothstep, args=[Const{value=0}, Const{value=1}, "
         "Const{value=0.5}]}}}]}"},
        // Without a drawing block the statement list is empty and the parameters stay.
        {"SHADER \"s\"\nUSE NUMBER a\nEND SHADER",
         "ShaderDef{name=\"s\", params=[ShaderParam{name=A, kind=Number, default_value=None{}}]}"},
    };
    expect_trees(cases);
}

// Parsing starts at the shader_params rule, so the list needs no sprite or layer statement around
// it, and the source begins with the comma that leads each argument.
TEST(MediaShaderBuilder, ArgumentListsUpperCaseTheirNames) {
    core::ParseResult parsed = core::parse(core::Rule::shader_params, ", @glow = 2, @Tint = c");
    ASSERT_TRUE(std::holds_alternative<core::ParseTree>(parsed));
    // The tree is a reference into `parsed`, so `parsed` has to stay in scope for as long as the
    // tree is used.
    const core::ParseTree& tree = std::get<core::ParseTree>(parsed);
    const BuildContext ctx(tree);
    const std::vector<ShaderParamValue> params = build_shader_param_list(ctx, tree.pairs().front());
    // The count is asserted before the elements are read, because indexing past the end of a
    // vector is undefined.
    ASSERT_EQ(params.size(), 2u);
    // The stored name drops the leading @ and is upper-cased: @glow becomes GLOW.
    EXPECT_EQ(params[0].name.text(), "GLOW");
    EXPECT_EQ(print_expr(params[0].value), "2");
    EXPECT_EQ(params[1].name.text(), "TINT");
    EXPECT_EQ(print_expr(params[1].value), "C");
}

}  // namespace
}  // namespace velto::ast
