// SHADER blocks: the USE section, defaults, the WHEN DRAWING block and its closing words, and
// the shader expression language with its operand order, swizzles and calls.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

// Shader expressions with the one-child levels folded, so that operands read as their leaves.
TreeStyle shader_style() {
    // The members are opaque, collapse and leaf_text, in that order. A shader_unary or shader_term
    // with exactly one inner pair of another rule prints as that inner pair, so a plain operand
    // reads ident'a'. A negation survives because its shader_unary holds another shader_unary, and
    // compact_pair never folds a pair into one of its own rule: -a prints shader_unary(ident'a')
    // and --a prints one level more. shader_expr is not listed, so it stays visible even around a
    // single operand, as in shader_expr(number'1'). Rule::expression is opaque to keep the ladder
    // inside the shader's name out of the rows.
    return TreeStyle{{Rule::expression}, {Rule::shader_unary, Rule::shader_term}, true};
}

// These rows parse from Rule::program, so one_statement also checks that nothing but EOI follows
// the block. Keyword pairs carry the source spelling, hence end_shader'end shader' and
// end_when'ENDWHEN'. An empty shader_body or shader_stmts prints as a bare name, because
// compact_pair adds text to a leaf only when its span is not empty. The name's expression keeps
// the blank before a colon but ends at the closing quote before a newline. A comment belongs to
// the level where it stands: above WHEN DRAWING it is a child of shader_body, inside the block a
// child of shader_stmts.
VELTO_GRAMMAR_TABLE(
    ShaderBlocks, shader_style(),
    GrammarCase{Rule::program,
                "SHADER \"tint\"\nUSE COLOR tint DEFAULT rgb(1, 0.5, 0)\nWHEN DRAWING\n"
                "SET COLOR = IMAGE * tint\nEND WHEN\nEND SHADER",
                one_statement("shader_stmt(shader_def(expression'\"tint\"' shader_body(shader_use("
                              "shader_param_type'COLOR' ident'tint' shader_default_value("
                              "shader_color_literal(number'1' number'0.5' number'0'))) shader_when("
                              "shader_stmts(shader_stmt_line(shader_set_color(shader_expr("
                              "shader_builtin'IMAGE' shader_binop'*' ident'tint')))) end_when'END "
                              "WHEN')) end_shader'END SHADER'))")},
    {Rule::program,
     "SHADER \"e\"\n' top\nuse image n\nWHEN DRAWING\n' inside\nEND WHEN\nEND SHADER",
     one_statement("shader_stmt(shader_def(expression'\"e\"' shader_body(shader_comment'\\' top' "
                   "shader_use(shader_param_type'image' ident'n') shader_when(shader_stmts("
                   "shader_comment'\\' inside') end_when'END WHEN')) end_shader'END SHADER'))")},
    {Rule::program, "SHADER \"e\"\nend shader",
     one_statement(
         "shader_stmt(shader_def(expression'\"e\"' shader_body end_shader'end shader'))")},
    {Rule::program, "SHADER \"e\"\nWHENDRAWING\nENDWHEN\nENDSHADER",
     one_statement("shader_stmt(shader_def(expression'\"e\"' shader_body(shader_when(shader_stmts "
                   "end_when'ENDWHEN')) end_shader'ENDSHADER'))")},
    {Rule::program, "SHADER \"x\" : WHEN DRAWING : SET COLOR = IMAGE : END WHEN : END SHADER",
     one_statement("shader_stmt(shader_def(expression'\"x\" ' shader_body(shader_when(shader_stmts("
                   "shader_stmt_line(shader_set_color(shader_expr(shader_builtin'IMAGE')))) "
                   "end_when'END WHEN')) end_shader'END SHADER'))")});

// Parsing starts at Rule::shader_use, so no program or statement pair surrounds these trees.
// Without DEFAULT the shader_default_value pair is absent, not empty. The word rgb or rgba leaves
// no pair of its own; in the tree the two differ by having three or four number children. Numbers
// keep their spelling, so .5 stays number'.5'. ShaderFailures holds the counterparts: a colour
// with too few numbers is reported where the literal starts, not where a number is missing. In USE
// COLOR c DEFAULT rgb(1, 1) that is column 21, the r of rgb.
VELTO_GRAMMAR_TABLE(
    ShaderParameters, shader_style(),
    GrammarCase{Rule::shader_use, "USE NUMBER speed",
                "shader_use(shader_param_type'NUMBER' ident'speed')"},
    {Rule::shader_use, "USE NUMBER speed DEFAULT .5",
     "shader_use(shader_param_type'NUMBER' ident'speed' shader_default_value(number'.5'))"},
    {Rule::shader_use, "USE COLOR c DEFAULT rgba(1, 1, 1, 0.5)",
     "shader_use(shader_param_type'COLOR' ident'c' shader_default_value(shader_color_literal("
     "number'1' number'1' number'1' number'0.5')))"},
    {Rule::shader_use, "USE COLOR c DEFAULT RGB(1, 1, 1)",
     "shader_use(shader_param_type'COLOR' ident'c' shader_default_value(shader_color_literal("
     "number'1' number'1' number'1')))"});

// Unary minus takes in a swizzle but not a binary operator: -x.r negates x.r, while -a * 2 is the
// negated a followed by * and 2. A call without arguments has no shader_args pair, as rnd() shows.
// A call result needs parentheses before a swizzle; without them ShaderFailures stops at the dot,
// 3:22. The timer rows belong together: timer works as a swizzle base and as an assignment target,
// but as a bare operand it is read as time and fails at the r, 3:9. Built-in words match in either
// case, whereas IMAGE.RGB fails at the swizzle, 3:11.
VELTO_GRAMMAR_TABLE(
    ShaderExpressions, shader_style(),
    // A flat list: the operators carry no precedence here.
    GrammarCase{Rule::shader_stmt_line, "x = a + b * c",
                "shader_stmt_line(shader_assign(ident'x' shader_expr(ident'a' shader_binop'+' "
                "ident'b' shader_binop'*' ident'c')))"},
    {Rule::shader_stmt_line, "x = -a * 2",
     "shader_stmt_line(shader_assign(ident'x' shader_expr(shader_unary(ident'a') shader_binop'*' "
     "number'2')))"},
    {Rule::shader_stmt_line, "x = 2 * --a",
     "shader_stmt_line(shader_assign(ident'x' shader_expr(number'2' shader_binop'*' shader_unary("
     "shader_unary(ident'a')))))"},
    {Rule::shader_stmt_line, "setcolor = UV.x",
     "shader_stmt_line(shader_set_color(shader_expr(shader_swizzle_expr(shader_builtin'UV' "
     "shader_swizzle'x'))))"},
    // A name that only begins with SET is assigned to.
    {Rule::shader_stmt_line, "setting = 1",
     "shader_stmt_line(shader_assign(ident'setting' shader_expr(number'1')))"},
    {Rule::shader_stmt_line, "SET COLOR = rgba(UV.x, 0, 0, 1)",
     "shader_stmt_line(shader_set_color(shader_expr(shader_call(shader_func'rgba' shader_args("
     "shader_expr(shader_swizzle_expr(shader_builtin'UV' shader_swizzle'x')) "
     "shader_expr(number'0') "
     "shader_expr(number'0') shader_expr(number'1'))))))"},
    {Rule::shader_stmt_line, "n = rnd()",
     "shader_stmt_line(shader_assign(ident'n' shader_expr(shader_call(shader_func'rnd'))))"},
    {Rule::shader_stmt_line, "v = sin (x)",
     "shader_stmt_line(shader_assign(ident'v' shader_expr(shader_call(shader_func'sin' "
     "shader_args(shader_expr(ident'x'))))))"},
    // A function word without "(" is a name.
    {Rule::shader_stmt_line, "v = sine",
     "shader_stmt_line(shader_assign(ident'v' shader_expr(ident'sine')))"},
    {Rule::shader_stmt_line, "c = (IMAGE * 2).rgb",
     "shader_stmt_line(shader_assign(ident'c' shader_expr(shader_swizzle_expr(shader_expr("
     "shader_builtin'IMAGE' shader_binop'*' number'2') shader_swizzle'rgb'))))"},
    {Rule::shader_stmt_line, "c = (sample(noise, UV)).r",
     "shader_stmt_line(shader_assign(ident'c' shader_expr(shader_swizzle_expr(shader_expr("
     "shader_call(shader_func'sample' shader_args(shader_expr(ident'noise') shader_expr("
     "shader_builtin'UV')))) shader_swizzle'r'))))"},
    {Rule::shader_stmt_line, "p = uv . xy",
     "shader_stmt_line(shader_assign(ident'p' shader_expr(shader_swizzle_expr(shader_builtin'uv' "
     "shader_swizzle'xy'))))"},
    {Rule::shader_stmt_line, "s = SCREEN_SIZE.x + SCREEN.y",
     "shader_stmt_line(shader_assign(ident's' shader_expr(shader_swizzle_expr("
     "shader_builtin'SCREEN_SIZE' shader_swizzle'x') shader_binop'+' shader_swizzle_expr("
     "shader_builtin'SCREEN' shader_swizzle'y'))))"},
    // A longer name that begins with a built-in word is an identifier base before its dot.
    {Rule::shader_stmt_line, "t = timer.x",
     "shader_stmt_line(shader_assign(ident't' shader_expr(shader_swizzle_expr(ident'timer' "
     "shader_swizzle'x'))))"},
    {Rule::shader_stmt_line, "t = time.x",
     "shader_stmt_line(shader_assign(ident't' shader_expr(shader_swizzle_expr(shader_builtin'time' "
     "shader_swizzle'x'))))"},
    {Rule::shader_stmt_line, "timer = 1",
     "shader_stmt_line(shader_assign(ident'timer' shader_expr(number'1')))"},
    {Rule::shader_stmt_line, "c = -x.r",
     "shader_stmt_line(shader_assign(ident'c' shader_expr(shader_unary(shader_swizzle_expr("
     "ident'x' shader_swizzle'r')))))"});

// Each text wraps one line in a block; the place shows the part of the line that broke it.
VELTO_GRAMMAR_FAILS(
    ShaderFailures,
    // Defaults are literals, and a colour literal needs all its numbers.
    FailCase{"SHADER \"e\"\nUSE NUMBER speed DEFAULT -1\nEND SHADER", "2:26"},
    {"SHADER \"e\"\nUSE NUMBER speed DEFAULT 1 + 1\nEND SHADER", "2:26"},
    {"SHADER \"e\"\nUSE COLOR c DEFAULT rgb(1, 1)\nEND SHADER", "2:21"},
    {"SHADER \"e\"\nUSE COLOR c DEFAULT rgba(1, 1, 1)\nEND SHADER", "2:21"},
    // Nothing may follow the drawing block but END SHADER.
    {"SHADER \"e\"\nWHEN DRAWING\nEND WHEN\n' after\nEND SHADER", "4:1"},
    {"SHADER \"e\"\nWHEN DRAWING\nEND WHEN\nUSE IMAGE n\nEND SHADER", "4:1"},
    {"SHADER \"e\"\nWHEN DRAWING\nEND WHEN\nWHEN DRAWING\nEND WHEN\nEND SHADER", "4:1"},
    {"SHADER \"e\"\nWHEN DRAWING\nREM no\nEND WHEN\nEND SHADER", "3:1"},
    {"SHADER \"e\"\nEND  SHADER", "2:1"},
    {"SHADER \"e\"\nWHEN DRAWING\nc = IMAGE.RGB\nEND WHEN\nEND SHADER", "3:11"},
    {"SHADER \"e\"\nWHEN DRAWING\nc = IMAGE.rgbar\nEND WHEN\nEND SHADER", "3:15"},
    {"SHADER \"e\"\nWHEN DRAWING\nc = UV.xy.x\nEND WHEN\nEND SHADER", "3:10"},
    // A call cannot be swizzled directly; a built-in word does not stretch over a longer name.
    {"SHADER \"e\"\nWHEN DRAWING\nc = sample(noise, UV).r\nEND WHEN\nEND SHADER", "3:22"},
    {"SHADER \"e\"\nWHEN DRAWING\nt = timer\nEND WHEN\nEND SHADER", "3:9"},
    {"SHADER \"e\"\nWHEN DRAWING\nv = 2.\nEND WHEN\nEND SHADER", "3:6"},
    {"SHADER \"e\"\nWHEN DRAWING\nv = 1e3\nEND WHEN\nEND SHADER", "3:6"},
    {"SHADER \"e\"\nWHEN DRAWING\nv = a +\nEND WHEN\nEND SHADER", "3:8"});

}  // namespace
}  // namespace velto::core::testing
