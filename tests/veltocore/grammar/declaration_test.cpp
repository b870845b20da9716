// Declarations: DIM and REDIM with bounds and types, CONST, ERASE, SWAP, PUSH and QUEUE, and the
// keywords that run into the words after them.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

// DIM and REDIM share dim_decl: a name, optional bounds, then a type. A bound with TO holds two
// expressions, a lone size like 20 holds one. For "DIM a(10)" the error points at the closing
// bracket, column 9, though what is missing is the type. Coordinates stops at its final s, column
// 20, but Coords already at column 15, so the longer type word is matched where it fits. A keyword
// swallows a name only if the rest still forms its statement: "eraser" becomes ERASE r, but
// pushCount lacks the comma PUSH needs and falls back to an assignment.
VELTO_GRAMMAR_TABLE(
    Declarations, statement_style(),
    GrammarCase{
        Rule::program, "DIM name AS STRING",
        "program(statement(dim_stmt(dim_decl(ident'name' type_name(builtin_type'STRING')))) EOI)"},
    {Rule::program, "DIM player AS PlayerType",
     "program(statement(dim_stmt(dim_decl(ident'player' type_name(ident'PlayerType')))) EOI)"},
    {Rule::program, "DIM x AS INTEGER, y AS STRING, grid(1 TO 10, 0 TO 5) AS FLOAT",
     "program(statement(dim_stmt(dim_decl(ident'x' type_name(builtin_type'INTEGER')) "
     "dim_decl(ident'y' type_name(builtin_type'STRING')) dim_decl(ident'grid' "
     "array_bounds(bound_spec(expression'1 ' expression'10') bound_spec(expression'0 ' "
     "expression'5')) type_name(builtin_type'FLOAT')))) EOI)"},
    {Rule::program, "dim a As integer",
     "program(statement(dim_stmt(dim_decl(ident'a' type_name(builtin_type'integer')))) EOI)"},
    {Rule::program, "DIM flag AS Boolean",
     "program(statement(dim_stmt(dim_decl(ident'flag' type_name(builtin_type'Boolean')))) EOI)"},
    {Rule::program, "DIM flag AS Bool",
     "program(statement(dim_stmt(dim_decl(ident'flag' type_name(builtin_type'Bool')))) EOI)"},
    {Rule::program, "DIM a ( 1 TO 5 ) AS STRING",
     "program(statement(dim_stmt(dim_decl(ident'a' array_bounds(bound_spec(expression'1 ' "
     "expression'5 ')) type_name(builtin_type'STRING')))) EOI)"},
    // The type is required; a declarator has no initial value; no trailing comma.
    {Rule::program, "DIM a(10)",
     "error 1:9 expected kw_or, kw_and, kw_mod, comparison_op, add_op, or postfix_op"},
    {Rule::program, "DIM x AS INTEGER = 5", "error 1:18 expected EOI"},
    {Rule::program, "DIM a AS INTEGER,", "error 1:18 expected ident"},
    // Type words are taken as soon as their letters match.
    {Rule::program, "DIM p AS Coordinates", "error 1:20 expected EOI"},
    {Rule::program, "DIM p AS Coords", "error 1:15 expected EOI"},
    {Rule::program, "DIMx AS INTEGER",
     "program(statement(dim_stmt(dim_decl(ident'x' type_name(builtin_type'INTEGER')))) EOI)"},
    {Rule::program, "DIM x ASINTEGER",
     "program(statement(dim_stmt(dim_decl(ident'x' type_name(builtin_type'INTEGER')))) EOI)"},
    {Rule::program, "REDIM numbers(20) AS INTEGER",
     "program(statement(redim_stmt(dim_decl(ident'numbers' "
     "array_bounds(bound_spec(expression'20')) type_name(builtin_type'INTEGER')))) EOI)"},
    {Rule::program, "CONST PI = 3.14159",
     "program(statement(const_stmt(kw_const'CONST' ident'PI' expression'3.14159')) EOI)"},
    {Rule::program, "CONSTANT = 1",
     "program(statement(assignment(lvalue(ident'CONSTANT') expression'1')) EOI)"},
    {Rule::program, "ERASE a, b, c",
     "program(statement(erase_stmt(ident'a' ident'b' ident'c')) EOI)"},
    {Rule::program, "ERASE", "error 1:6 expected ident or lvalue_postfix"},
    {Rule::program, "SWAP a, b", "program(statement(swap_stmt(ident'a' ident'b')) EOI)"},
    {Rule::program, "SWAP a", "error 1:6 expected lvalue_postfix"},
    {Rule::program, "SWAP a(1), a(2)", "error 1:6 expected lvalue_postfix"},
    {Rule::program, "PUSH stack, x + 1",
     "program(statement(push_stmt(ident'stack' expression'x + 1')) EOI)"},
    {Rule::program, "QUEUE jobs, 2 * n",
     "program(statement(queue_stmt(ident'jobs' expression'2 * n')) EOI)"},
    // ERASE needs nothing after its name, so it swallows names that begin with it.
    {Rule::program, "eraser = 0", "error 1:8 expected EOI"},
    {Rule::program, "erase1 = 0",
     "program(statement(assignment(lvalue(ident'erase1') expression'0')) EOI)"},
    {Rule::program, "pushCount = 1",
     "program(statement(assignment(lvalue(ident'pushCount') expression'1')) EOI)"},
    {Rule::program, "dimmed = 2",
     "program(statement(assignment(lvalue(ident'dimmed') expression'2')) EOI)"});

}  // namespace
}  // namespace velto::core::testing
