// Assignments and their targets: members, subscripts, the "&" mark and the spacing between.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

// Each row gives a rule, the input and either the expected tree or the expected error with line
// and column. A node with children lists them in brackets, and an expression is shown as its
// source text. Postfixes stay flat and in source order: a.b(1).c gives member b, subscript 1,
// member c, all under one lvalue. Empty brackets have no arg_list, so the subscript shows its own
// text. In "x == 1" the first sign is taken as the assignment, and the error falls on the second,
// at column 4.
VELTO_GRAMMAR_TABLE(
    Assignments, statement_style(),
    GrammarCase{Rule::assignment, "x=1", "assignment(lvalue(ident'x') expression'1')"},
    {Rule::assignment, "x  =  1", "assignment(lvalue(ident'x') expression'1')"},
    {Rule::assignment, "a.b(1).c = 5",
     "assignment(lvalue(ident'a' lvalue_postfix(lvalue_member(ident'b')) "
     "lvalue_postfix(lvalue_subscript(arg_list(expression'1'))) "
     "lvalue_postfix(lvalue_member(ident'c'))) "
     "expression'5')"},
    {Rule::assignment, "grid(i, j) = 0",
     "assignment(lvalue(ident'grid' lvalue_postfix(lvalue_subscript(arg_list(expression'i' "
     "expression'j')))) "
     "expression'0')"},
    {Rule::assignment, "f() = 0",
     "assignment(lvalue(ident'f' lvalue_postfix(lvalue_subscript'()')) expression'0')"},
    {Rule::assignment, "&p = 5", "assignment(lvalue(lvalue_deref'&' ident'p') expression'5')"},
    {Rule::assignment, "& p = 5", "assignment(lvalue(lvalue_deref'&' ident'p') expression'5')"},
    {Rule::assignment, "a . b = 1",
     "assignment(lvalue(ident'a' lvalue_postfix(lvalue_member(ident'b'))) expression'1')"},
    // A line break may stand only inside an array or object literal.
    {Rule::assignment, "x = [1,\n2]", "assignment(lvalue(ident'x') expression'[1,\\n2]')"},
    {Rule::assignment, "x(1,\n2) = 0", "error 1:5 expected not_expr"},
    {Rule::assignment, "x == 1", "error 1:4 expected not_expr"},
    {Rule::assignment, "1 = x", "error 1:1 expected lvalue"},
    {Rule::assignment, "$x = 1", "error 1:1 expected lvalue"});

}  // namespace
}  // namespace velto::core::testing
