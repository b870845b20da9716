// Operands: the choice order of primary, the composite literals, line breaks inside array and
// object literals, member access, subscripts and argument lists.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

VELTO_GRAMMAR_TABLE(
    Primaries, expression_style(),
    // "(" is tried as a range, then a coordinate, then a parenthesised expression.
    GrammarCase{
        Rule::expression, "(10, 20)-(30, 40)",
        "range_literal(range_point(number'10' number'20') range_point(number'30' number'40'))"},
    {Rule::expression, "(x1, y1) - (x2, y2, z2)",
     "range_literal(range_point(ident'x1' ident'y1') range_point(ident'x2' ident'y2' ident'z2'))"},
    {Rule::expression, "(1, 2, 3)", "coord_literal(number'1' number'2' number'3')"},
    {Rule::expression, "(5)", "primary(number'5')"},
    {Rule::expression, "((1, 2))", "primary(coord_literal(number'1' number'2'))"},
    // After a name the parentheses are a subscript, so the dash is a subtraction.
    {Rule::expression, "f (a, b) - (c, d)",
     "additive_expr(postfix_expr(ident'f' postfix_op(subscript(arg_list(ident'a' ident'b')))) "
     "add_op'-' "
     "coord_literal(ident'c' ident'd'))"},
    {Rule::expression, "[]", "array_literal'[]'"}, {Rule::expression, "{}", "object_literal'{}'"},
    {Rule::expression, "[\n  \n]", "array_literal'[\\n  \\n]'"},
    {Rule::expression, "{ \r\n\t\r }", "object_literal'{ \\r\\n\\t\\r }'"},
    {Rule::expression, "[1,\n 2\n , 3]", "array_literal(number'1' number'2' number'3')"},
    {Rule::expression, "{\"a\": 1,\n b: 2\n}",
     "object_literal(object_pair(object_key(string'\"a\"') number'1') "
     "object_pair(object_key(ident'b') number'2'))"},
    {Rule::expression, "{1: 2}", "error 1:2 expected object_key"},
    {Rule::expression, "{a: 1,}", "error 1:7 expected object_key"},
    {Rule::expression, "[1, 2,]", "error 1:7 expected not_expr"},
    {Rule::expression, "[1 2]",
     "error 1:4 expected kw_or, kw_and, kw_mod, comparison_op, add_op, or postfix_op"},
    // Line breaks stand only around brackets and commas.
    {Rule::expression, "{a\n: 1}", "error 1:2 expected string"},
    {Rule::expression, "{a:\n 1}", "error 1:4 expected not_expr"},
    {Rule::expression, "(1,\n2)", "error 1:4 expected not_expr"},
    {Rule::expression, "mutation((0, 0), (5, 5))",
     "mutation_literal(mutation_point_list(mutation_point(number'0' number'0') "
     "mutation_point(number'5' number'5')))"},
    {Rule::expression, "MUTATION ( (1, 2) )",
     "mutation_literal(mutation_point_list(mutation_point(number'1' number'2')))"},
    // Without a valid point list MUTATION is an ordinary name.
    {Rule::expression, "mutation((1, 2, 3))",
     "postfix_expr(ident'mutation' postfix_op(subscript(arg_list(coord_literal(number'1' number'2' "
     "number'3')))))"},
    {Rule::expression, "mutation()", "postfix_expr(ident'mutation' postfix_op(subscript'()'))"},
    {Rule::expression, "mutationCount", "ident'mutationCount'"},
    {Rule::expression, "f(1, 2)",
     "postfix_expr(ident'f' postfix_op(subscript(arg_list(number'1' number'2'))))"},
    {Rule::expression, "f(,)", "ident'f'"}, {Rule::expression, "f(1,\n2)", "ident'f'"},
    {Rule::expression, "& v", "deref_expr(ident'v')"},
    {Rule::expression, "a . b", "postfix_expr(ident'a' postfix_op(member_access(ident'b')))"});

}  // namespace
}  // namespace velto::core::testing
