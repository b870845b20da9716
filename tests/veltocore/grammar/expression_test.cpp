// Operator precedence: the ladder of levels, the operator words and their boundary, and what
// an expression leaves over for its caller.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

// Every level yields its pair, even around a single operand.
VELTO_GRAMMAR_TABLE(
    ExpressionLadder, (TreeStyle{{}, {}, true}),
    GrammarCase{
        Rule::expression, "5",
        "expression(or_expr(and_expr(not_expr(comparison_expr(additive_expr(multiplicative_expr("
        "unary_expr(postfix_expr(primary(number'5'))))))))))"},
    // A negation is a unary_expr holding a unary_expr.
    {Rule::expression, "- - x",
     "expression(or_expr(and_expr(not_expr(comparison_expr(additive_expr(multiplicative_expr("
     "unary_expr(unary_expr(unary_expr(postfix_expr(primary(ident'x'))))))))))))"},
    {Rule::expression, "NOT NOT x",
     "expression(or_expr(and_expr(not_expr(kw_not'NOT' not_expr(kw_not'NOT' "
     "not_expr(comparison_expr("
     "additive_expr(multiplicative_expr(unary_expr(postfix_expr(primary(ident'x'))))))))))))"},
    // A parenthesised operand is a primary holding an expression.
    {Rule::multiplicative_expr, "(1) * 3",
     "multiplicative_expr(unary_expr(postfix_expr(primary(expression(or_expr(and_expr(not_expr("
     "comparison_expr(additive_expr(multiplicative_expr(unary_expr(postfix_expr(primary(number'1'))"
     "))))"
     "))))))) mul_op'*' unary_expr(postfix_expr(primary(number'3'))))"});

VELTO_GRAMMAR_TABLE(
    Precedence, expression_style(),
    GrammarCase{
        Rule::expression, "1 + 2 * 3",
        "additive_expr(number'1' add_op'+' multiplicative_expr(number'2' mul_op'*' number'3'))"},
    {Rule::expression, "(1 + 2) * 3",
     "multiplicative_expr(primary(additive_expr(number'1' add_op'+' number'2')) mul_op'*' "
     "number'3')"},
    {Rule::expression, "a - b - c",
     "additive_expr(ident'a' add_op'-' ident'b' add_op'-' ident'c')"},
    {Rule::expression, "a OR b AND c",
     "or_expr(ident'a' kw_or'OR' and_expr(ident'b' kw_and'AND' ident'c'))"},
    {Rule::expression, "a AND b OR c",
     "or_expr(and_expr(ident'a' kw_and'AND' ident'b') kw_or'OR' ident'c')"},
    // NOT binds looser than a comparison and tighter than AND.
    {Rule::expression, "NOT a = b",
     "not_expr(kw_not'NOT' comparison_expr(ident'a' comparison_op'=' ident'b'))"},
    {Rule::expression, "NOT a AND b",
     "and_expr(not_expr(kw_not'NOT' ident'a') kw_and'AND' ident'b')"},
    {Rule::expression, "a or not b", "or_expr(ident'a' kw_or'or' not_expr(kw_not'not' ident'b'))"},
    // Where an arithmetic operand is read, NOT is only a name.
    {Rule::expression, "a = NOT b", "comparison_expr(ident'a' comparison_op'=' ident'NOT')"},
    {Rule::expression, "x Mod 3", "multiplicative_expr(ident'x' mul_op(kw_mod'Mod') number'3')"},
    {Rule::expression, "x \\ 2 / 4",
     "multiplicative_expr(ident'x' mul_op'\\\\' number'2' mul_op'/' number'4')"},
    {Rule::expression, "-a * b", "multiplicative_expr(unary_expr(ident'a') mul_op'*' ident'b')"},
    {Rule::expression, "2 - -3", "additive_expr(number'2' add_op'-' unary_expr(number'3'))"},
    {Rule::expression, "a <> b", "comparison_expr(ident'a' comparison_op'<>' ident'b')"},
    {Rule::expression, "a <= b", "comparison_expr(ident'a' comparison_op'<=' ident'b')"},
    {Rule::expression, "a >= b", "comparison_expr(ident'a' comparison_op'>=' ident'b')"},
    // Comparisons do not chain, and text that only looks like an operator is none.
    {Rule::expression, "a < b < c", "comparison_expr(ident'a' comparison_op'<' ident'b')"},
    {Rule::expression, "a == b", "ident'a'"}, {Rule::expression, "a =< b", "ident'a'"},
    {Rule::expression, "a(1) . b (2)",
     "postfix_expr(ident'a' postfix_op(subscript(arg_list(number'1'))) "
     "postfix_op(member_access(ident'b')) "
     "postfix_op(subscript(arg_list(number'2'))))"},
    // Operator words need a letter or digit boundary; names that begin with them stay names.
    {Rule::expression, "NOTE", "ident'NOTE'"}, {Rule::expression, "ANDY", "ident'ANDY'"},
    {Rule::expression, "ORDER", "ident'ORDER'"}, {Rule::expression, "MODE", "ident'MODE'"},
    {Rule::expression, "NOT_DONE", "ident'NOT_DONE'"},
    {Rule::expression, "+1", "error 1:1 expected not_expr"});

// What an expression leaves over decides whether the statement around it parses.
VELTO_GRAMMAR_TABLE(
    ExpressionInStatements, statement_style(),
    GrammarCase{Rule::program, "a = b = c",
                "program(statement(assignment(lvalue(ident'a') expression'b = c')) EOI)"},
    {Rule::program, "x = a < > b", "error 1:9 expected primary"},
    {Rule::program, "x = a ANDb",
     "error 1:7 expected EOI, kw_or, kw_and, kw_mod, comparison_op, add_op, or postfix_op"},
    // OR is taken before the underscore, then no operand follows.
    {Rule::program, "x = a OR_X", "error 1:9 expected not_expr"},
    // An expression never continues on the next line.
    {Rule::program, "x = a +\ny = 1", "error 1:8 expected primary"},
    // The blanks after the last operand stay in the spans of the levels that ended in an option.
    {Rule::program, "x = 5  \n",
     "program(statement(assignment(lvalue(ident'x') expression'5  ')) EOI)"});

}  // namespace
}  // namespace velto::core::testing
