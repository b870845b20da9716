// IF in both forms, labels, GOTO, WHILE and DO: the choice order that decides what a line is,
// the closing words and the traps of labels inside bodies.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

// What follows THEN picks the form: a line end, which may be a colon or come after a comment,
// opens a block, and a statement makes a single-line IF. ELSEIF and ELSE inside a block need the
// same line end before their body, so "ELSE Clamp = value" fails at column 6 while "ELSE: Clamp =
// value" passes. END IF allows one space or none, but not two spaces or a tab. ELSE IF as two
// words does not continue the block, and after ELSE neither ELSEIF nor another ELSE may follow.
// The condition keeps the space before THEN in its text.
VELTO_GRAMMAR_TABLE(
    IfStatements, statement_style(),
    GrammarCase{
        Rule::program, "IF x > 10 THEN\n  y = 1\nEND IF",
        "program(statement(control_stmt(if_stmt(if_multiline(expression'x > 10 ' "
        "block(statement(assignment(lvalue(ident'y') expression'1'))) end_if'END IF')))) EOI)"},
    {Rule::program, "IF x > 10 THEN ' note\n  y = 1\nEND IF",
     "program(statement(control_stmt(if_stmt(if_multiline(expression'x > 10 ' "
     "block(statement(assignment(lvalue(ident'y') expression'1'))) end_if'END IF')))) EOI)"},
    // EOL also matches a colon, so a block IF fits on one line.
    {Rule::program, "IF a THEN: b = 1: c = 2: END IF",
     "program(statement(control_stmt(if_stmt(if_multiline(expression'a ' "
     "block(statement(assignment(lvalue(ident'b') expression'1')) "
     "statement(assignment(lvalue(ident'c') expression'2'))) end_if'END IF')))) EOI)"},
    {Rule::program, "IF a THEN\nENDIF",
     "program(statement(control_stmt(if_stmt(if_multiline(expression'a ' block end_if'ENDIF')))) "
     "EOI)"},
    {Rule::program, "IF a THEN\nEnd If",
     "program(statement(control_stmt(if_stmt(if_multiline(expression'a ' block end_if'End If')))) "
     "EOI)"},
    {Rule::program, "IF a THEN\nEND  IF", "error 2:6 expected word_boundary or lvalue_postfix"},
    {Rule::program, "IF a THEN\nEND\tIF", "error 2:5 expected word_boundary or lvalue_postfix"},
    {Rule::program, "IF value < lo THEN Clamp = lo",
     "program(statement(control_stmt(if_stmt(if_singleline(expression'value < lo ' "
     "inline_statement(assignment(lvalue(ident'Clamp') expression'lo')))))) EOI)"},
    // After the single-line form a colon ends the IF; what follows stands outside it.
    {Rule::program, "IF value < lo THEN Clamp = lo : x = 1",
     "program(statement(control_stmt(if_stmt(if_singleline(expression'value < lo ' "
     "inline_statement(assignment(lvalue(ident'Clamp') expression'lo ')))))) "
     "statement(assignment(lvalue(ident'x') expression'1')) EOI)"},
    {Rule::program, "IF a THEN b = 1 ELSE b = 2",
     "program(statement(control_stmt(if_stmt(if_singleline(expression'a ' "
     "inline_statement(assignment(lvalue(ident'b') expression'1 ')) "
     "inline_statement(assignment(lvalue(ident'b') expression'2')))))) EOI)"},
    // Any one statement that opens no block may stand in a single-line branch.
    {Rule::program, "IF a THEN GOTO done",
     "program(statement(control_stmt(if_stmt(if_singleline(expression'a ' "
     "inline_statement(goto_stmt(ident'done')))))) EOI)"},
    {Rule::program, "IF a THEN END",
     "program(statement(control_stmt(if_stmt(if_singleline(expression'a ' "
     "inline_statement(end_stmt(word_boundary)))))) EOI)"},
    {Rule::program, "IF a THEN YIELD",
     "program(statement(control_stmt(if_stmt(if_singleline(expression'a ' "
     "inline_statement(yield_stmt(word_boundary)))))) EOI)"},
    {Rule::program, "IF a THEN IF b THEN c = 1",
     "program(statement(control_stmt(if_stmt(if_singleline(expression'a ' "
     "inline_statement(if_singleline(expression'b ' inline_statement(assignment(lvalue(ident'c') "
     "expression'1')))))))) EOI)"},
    {Rule::program, "IF a THEN DIM x AS INTEGER",
     "program(statement(control_stmt(if_stmt(if_singleline(expression'a ' "
     "inline_statement(dim_stmt(dim_decl(ident'x' type_name(builtin_type'INTEGER')))))))) EOI)"},
    // A loop opens a block: it needs lines of its own.
    {Rule::program, "IF a THEN WHILE b", "error 1:17 expected lvalue_postfix"},
    {Rule::program, "IF done THEN EXIT DO",
     "program(statement(control_stmt(if_stmt(if_singleline(expression'done ' "
     "inline_statement(exit_stmt(exit_do'EXIT DO')))))) EOI)"},
    {Rule::program, "IF a THEN RETURN 1",
     "program(statement(control_stmt(if_stmt(if_singleline(expression'a ' "
     "inline_statement(return_stmt(kw_return'RETURN' expression'1')))))) EOI)"},
    {Rule::program, "IF a THEN CALL f()",
     "program(statement(control_stmt(if_stmt(if_singleline(expression'a ' "
     "inline_statement(call_basic_stmt(call_target(ident'f'))))))) EOI)"},
    {Rule::program, "IF a THEN PRINT x",
     "program(statement(control_stmt(if_stmt(if_singleline(expression'a ' "
     "inline_statement(io_stmt(print_stmt(kw_print'PRINT' print_list(expression'x')))))))) EOI)"},
    // Inside the branch assignment is tried before io_stmt; as a statement INPUT wins.
    {Rule::program, "IF a THEN inputName = 5",
     "program(statement(control_stmt(if_stmt(if_singleline(expression'a ' "
     "inline_statement(assignment(lvalue(ident'inputName') expression'5')))))) EOI)"},
    {Rule::program, "inputName = 5", "error 1:11 expected EOI"},
    {Rule::program, "IF a THEN\nx = 1\nELSEIF value > hi THEN Clamp = hi\nEND IF",
     "error 3:19 expected kw_or, kw_and, kw_mod, add_op, or postfix_op"},
    {Rule::program, "IF a THEN\nx = 1\nELSEIF value > hi THEN: Clamp = hi\nEND IF",
     "program(statement(control_stmt(if_stmt(if_multiline(expression'a ' "
     "block(statement(assignment(lvalue(ident'x') expression'1'))) elseif_clause(expression'value "
     "> hi ' block(statement(assignment(lvalue(ident'Clamp') expression'hi')))) end_if'END IF')))) "
     "EOI)"},
    {Rule::program, "IF a THEN\nx = 1\nELSE Clamp = value\nEND IF",
     "error 3:6 expected lvalue_postfix"},
    {Rule::program, "IF a THEN\nx = 1\nELSE: Clamp = value\nEND IF",
     "program(statement(control_stmt(if_stmt(if_multiline(expression'a ' "
     "block(statement(assignment(lvalue(ident'x') expression'1'))) "
     "else_clause(block(statement(assignment(lvalue(ident'Clamp') expression'value')))) end_if'END "
     "IF')))) EOI)"},
    {Rule::program, "IF a THEN\nx = 1\nELSE IF b THEN\ny = 2\nEND IF",
     "error 3:6 expected lvalue_postfix"},
    {Rule::program, "IF a THEN\nx = 1\nELSE\ny = 2\nELSEIF b THEN\nEND IF",
     "error 5:8 expected lvalue_postfix"},
    {Rule::program, "IF a THEN\nELSE\nELSE\nEND IF", "error 3:5 expected lvalue_postfix"},
    // ELSE, a colon and a line break is a label inside the THEN body.
    {Rule::program, "IF a THEN\nELSE:\nx = 1\nEND IF",
     "program(statement(control_stmt(if_stmt(if_multiline(expression'a ' "
     "block(statement(control_stmt(label_stmt(ident'ELSE'))) statement(assignment(lvalue(ident'x') "
     "expression'1'))) end_if'END IF')))) EOI)"});

// A word with a colon is tried as a label before it is tried as a control statement, so YIELD
// alone yields but "YIELD:" is a label. The label uses up the colon and still needs a line end
// after it, so "YIELD: x = 1" stops at the x, column 8. A comment cannot take the place of the
// colon. GOTO wants a name, not a number, and needs no space before it: gotoX is read as GOTO X,
// and "gotoX = 1" then stops at the equals sign, column 7.
VELTO_GRAMMAR_TABLE(
    LabelsAndGoto, statement_style(),
    GrammarCase{Rule::program, "x:", "program(statement(control_stmt(label_stmt(ident'x'))) EOI)"},
    {Rule::program, "x ' c", "error 1:3 expected lvalue_postfix"},
    {Rule::program, "YIELD:", "program(statement(control_stmt(label_stmt(ident'YIELD'))) EOI)"},
    {Rule::program, "YIELD", "program(statement(control_stmt(yield_stmt(word_boundary))) EOI)"},
    {Rule::program, "YIELD: x = 1", "error 1:8 expected EOI"},
    {Rule::program, "PAUSE:", "program(statement(control_stmt(label_stmt(ident'PAUSE'))) EOI)"},
    {Rule::program,
     "DEBUGGER :", "program(statement(control_stmt(label_stmt(ident'DEBUGGER'))) EOI)"},
    // io_stmt comes before control_stmt, so PRINT and a colon is an empty PRINT.
    {Rule::program, "PRINT:", "program(statement(io_stmt(print_stmt(kw_print'PRINT'))) EOI)"},
    {Rule::program, "GOTO 10", "error 1:6 expected ident or lvalue_postfix"},
    {Rule::program, "GOTOdone", "program(statement(control_stmt(goto_stmt(ident'done'))) EOI)"},
    {Rule::program, "gotoX = 1", "error 1:7 expected EOI"});

VELTO_GRAMMAR_TABLE(
    Loops, statement_style(),
    GrammarCase{Rule::program, "WHILE x < 3\nx = x + 1\nWEND",
                "program(statement(control_stmt(while_stmt(expression'x < 3' "
                "block(statement(assignment(lvalue(ident'x') expression'x + 1')))))) EOI)"},
    {Rule::program, "WHILE x < 3\nEND WHILE", "error 2:5 expected word_boundary or lvalue_postfix"},
    {Rule::program, "WHILE a: b = 1: WEND",
     "program(statement(control_stmt(while_stmt(expression'a' "
     "block(statement(assignment(lvalue(ident'b') expression'1')))))) EOI)"},
    {Rule::program, "DO WHILE a\nLOOP UNTIL b",
     "program(statement(control_stmt(do_loop_stmt(do_while_cond(expression'a') block "
     "loop_until_cond(expression'b')))) EOI)"},
    {Rule::program, "DO\nLOOP", "program(statement(control_stmt(do_loop_stmt(block))) EOI)"},
    {Rule::program, "DO UNTIL a\nLOOP",
     "program(statement(control_stmt(do_loop_stmt(do_until_cond(expression'a') block))) EOI)"},
    {Rule::program, "DO\nLOOP WHILE a",
     "program(statement(control_stmt(do_loop_stmt(block loop_while_cond(expression'a')))) EOI)"});

}  // namespace
}  // namespace velto::core::testing
