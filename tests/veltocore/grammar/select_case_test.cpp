// SELECT CASE: value lists with ranges and IS comparisons, clause order, the optional colon and
// the look-ahead that keeps CASE ELSE out of case_clause.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

// Parses SELECT CASE programs and checks the exact tree, or the exact error as line:column with
// the rules expected there. Spans keep trailing blanks, as in '3 ' before TO. After CASE ELSE a
// further CASE is read as a name inside the body, so the error falls at 3:6 and asks for
// lvalue_postfix. The look-ahead for ELSE has no word boundary, so CASE elsewhere is refused at
// 2:1 and not taken as a variable. END and SELECT may touch or have one space between them, but
// two spaces or a tab fail, while CASE and ELSE may stand several spaces apart.
VELTO_GRAMMAR_TABLE(
    SelectCase, statement_style(),
    GrammarCase{
        Rule::program, "SELECT CASE x\nCASE 1, 3 TO 5, IS > 10\ny = 1\nEND SELECT",
        "program(statement(control_stmt(select_case_stmt(expression'x' "
        "case_clause(case_expr_list(case_expr(expression'1') case_expr(case_range(expression'3 ' "
        "expression'5')) case_expr(case_is(compare_op'>' expression'10'))) "
        "block(statement(assignment(lvalue(ident'y') expression'1')))) end_select'END SELECT'))) "
        "EOI)"},
    {Rule::program, "SELECT CASE x\nCASE 1:\nEND SELECT",
     "program(statement(control_stmt(select_case_stmt(expression'x' "
     "case_clause(case_expr_list(case_expr(expression'1')) block) end_select'END SELECT'))) EOI)"},
    // The optional colon is never given back, so an EOL must still follow it.
    {Rule::program, "SELECT CASE x\nCASE 1: y = 1\nEND SELECT",
     "error 2:7 expected kw_or, kw_and, kw_mod, comparison_op, add_op, or postfix_op"},
    {Rule::program, "SELECT CASE x\nCASE 1:: y = 1\nEND SELECT",
     "program(statement(control_stmt(select_case_stmt(expression'x' "
     "case_clause(case_expr_list(case_expr(expression'1')) "
     "block(statement(assignment(lvalue(ident'y') expression'1')))) end_select'END SELECT'))) "
     "EOI)"},
    {Rule::program, "SELECT CASE x\nCASE ELSE: y = 1\nEND SELECT",
     "error 2:1 expected case_clause, case_else_clause, or end_select"},
    {Rule::program, "SELECT CASE x: CASE 1: y = 1: END SELECT",
     "error 1:22 expected kw_or, kw_and, kw_mod, comparison_op, add_op, or postfix_op"},
    {Rule::program, "SELECT CASE x\nEND SELECT",
     "program(statement(control_stmt(select_case_stmt(expression'x' end_select'END SELECT'))) "
     "EOI)"},
    {Rule::program, "SELECT CASE x\nCASE ELSE\nEND SELECT",
     "program(statement(control_stmt(select_case_stmt(expression'x' case_else_clause(block) "
     "end_select'END SELECT'))) EOI)"},
    {Rule::program, "SELECT CASE x\nCASE ELSE\nCASE 1\nEND SELECT",
     "error 3:6 expected lvalue_postfix"},
    {Rule::program, "SELECT CASE x\nCASE ELSE\nCASE ELSE\nEND SELECT",
     "error 3:6 expected lvalue_postfix"},
    {Rule::program, "SELECT CASE x\n\n\nCASE 1\nEND SELECT",
     "program(statement(control_stmt(select_case_stmt(expression'x' "
     "case_clause(case_expr_list(case_expr(expression'1')) block) end_select'END SELECT'))) EOI)"},
    {Rule::program, "SELECT CASE x\ny = 1\nCASE 1\nEND SELECT",
     "error 2:1 expected case_clause, case_else_clause, or end_select"},
    {Rule::program, "SELECT CASE x\n' c\nCASE 1\nEND SELECT",
     "error 2:1 expected case_clause, case_else_clause, or end_select"},
    {Rule::program, "SELECT CASE x ' c\nCASE 1\nEND SELECT",
     "program(statement(control_stmt(select_case_stmt(expression'x ' "
     "case_clause(case_expr_list(case_expr(expression'1')) block) end_select'END SELECT'))) EOI)"},
    // Blank and comment lines after the first CASE belong to its body.
    {Rule::program, "SELECT CASE x\nCASE 1\n\n' note\ny = 2\nCASE 2\nEND SELECT",
     "program(statement(control_stmt(select_case_stmt(expression'x' "
     "case_clause(case_expr_list(case_expr(expression'1')) block(statement(comment_stmt'\\' note') "
     "statement(assignment(lvalue(ident'y') expression'2')))) "
     "case_clause(case_expr_list(case_expr(expression'2')) block) end_select'END SELECT'))) EOI)"},
    {Rule::program, "SELECT CASE x\nCASE    ELSE\nEND SELECT",
     "program(statement(control_stmt(select_case_stmt(expression'x' case_else_clause(block) "
     "end_select'END SELECT'))) EOI)"},
    {Rule::program, "SELECT CASE x\nCASE elsewhere\nEND SELECT",
     "error 2:1 expected case_clause, case_else_clause, or end_select"},
    {Rule::program, "SELECT CASE x\nCASE IS <= 3\nEND SELECT",
     "program(statement(control_stmt(select_case_stmt(expression'x' "
     "case_clause(case_expr_list(case_expr(case_is(compare_op'<=' expression'3'))) block) "
     "end_select'END SELECT'))) EOI)"},
    {Rule::program, "SELECT CASE x\nCASE IS => 3\nEND SELECT",
     "error 2:10 expected not_expr or primary"},
    {Rule::program, "SELECT CASE x\nCASE IS != 3\nEND SELECT",
     "error 2:9 expected kw_or, kw_and, kw_mod, comparison_op, add_op, postfix_op, or compare_op"},
    {Rule::program, "SELECT CASE x\nCASE 1\nENDSELECT",
     "program(statement(control_stmt(select_case_stmt(expression'x' "
     "case_clause(case_expr_list(case_expr(expression'1')) block) end_select'ENDSELECT'))) EOI)"},
    {Rule::program, "SELECT CASE x\nCASE 1\nend select",
     "program(statement(control_stmt(select_case_stmt(expression'x' "
     "case_clause(case_expr_list(case_expr(expression'1')) block) end_select'end select'))) EOI)"},
    {Rule::program, "SELECT CASE x\nCASE 1\nEND  SELECT",
     "error 3:6 expected word_boundary or lvalue_postfix"},
    {Rule::program, "SELECT CASE x\nCASE 1\nEND\tSELECT",
     "error 3:5 expected word_boundary or lvalue_postfix"});

}  // namespace
}  // namespace velto::core::testing
