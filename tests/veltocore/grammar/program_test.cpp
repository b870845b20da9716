// The outer shape of a program: statements and separators, the statement family order, END,
// NAMESPACE and TYPE blocks.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

VELTO_GRAMMAR_TABLE(
    ProgramShape, statement_style(), GrammarCase{Rule::program, " \t ", "program(EOI)"},
    // No line break may stand before the first statement; blank lines after it may.
    {Rule::program, "  \nx = 1", "error 1:3 expected EOI or statement"},
    {Rule::program, "x = 1\n\n  \ny = 2\n\n",
     "program(statement(assignment(lvalue(ident'x') expression'1')) "
     "statement(assignment(lvalue(ident'y') expression'2')) EOI)"},
    {Rule::program, "x = 1", "program(statement(assignment(lvalue(ident'x') expression'1')) EOI)"},
    // A label's colon is its own; the statement after it needs an EOL first.
    {Rule::program, "x: y = 1", "error 1:4 expected EOI"},
    {Rule::program, "x:: y = 1",
     "program(statement(control_stmt(label_stmt(ident'x'))) statement(assignment(lvalue(ident'y') "
     "expression'1')) EOI)"},
    {Rule::program, "10 PRINT 1", "error 1:1 expected program"},
    // The first family that matches wins even when the EOL after it then fails.
    {Rule::program, "PRINT = 1",
     "error 1:7 expected EOI, not_expr, print_words, print_rate, print_sep, or file_handle"},
    {Rule::program, "PRINT #1, x",
     "program(statement(data_stmt(print_file_stmt(file_handle'#1' print_list(expression'x')))) "
     "EOI)"},
    {Rule::program, "LINE INPUT #1, x",
     "program(statement(data_stmt(line_input_stmt(file_handle'#1' ident'x'))) EOI)"},
    {Rule::program, "SETSTATE 1",
     "program(statement(runtime_stmt(set_state_stmt(expression'1'))) EOI)"});

VELTO_GRAMMAR_TABLE(
    EndAndBlocks, statement_style(),
    GrammarCase{Rule::program, "END ' c\n", "program(statement(end_stmt(word_boundary)) EOI)"},
    {Rule::program, "END\n", "program(statement(end_stmt(word_boundary)) EOI)"},
    // The rule order makes END followed by a colon a label named END.
    {Rule::program, "END:", "program(statement(control_stmt(label_stmt(ident'END'))) EOI)"},
    {Rule::program, "END: X = 1", "error 1:6 expected EOI"},
    {Rule::program, "END IF", "error 1:5 expected word_boundary or lvalue_postfix"},
    {Rule::program, "END NAMESPACE", "error 1:5 expected word_boundary or lvalue_postfix"},
    {Rule::program, "NAMESPACE a\nx = 1\nEND NAMESPACE",
     "program(statement(namespace_stmt(ident'a' block(statement(assignment(lvalue(ident'x') "
     "expression'1'))) "
     "end_namespace'END NAMESPACE')) EOI)"},
    {Rule::program, "namespace a\nEndNamespace",
     "program(statement(namespace_stmt(ident'a' block end_namespace'EndNamespace')) EOI)"},
    {Rule::program, "NAMESPACE a\nx = 1\nEND  NAMESPACE",
     "error 3:6 expected word_boundary or lvalue_postfix"},
    {Rule::program, "NAMESPACE a\nEND\tNAMESPACE",
     "error 2:5 expected word_boundary or lvalue_postfix"},
    {Rule::program, "NAMESPACE a\n\n' c\nNAMESPACE b\nEND NAMESPACE\nEND NAMESPACE",
     "program(statement(namespace_stmt(ident'a' block(statement(comment_stmt'\\' c') "
     "statement(namespace_stmt("
     "ident'b' block end_namespace'END NAMESPACE'))) end_namespace'END NAMESPACE')) EOI)"},
    {Rule::program, "TYPE P\nx AS INTEGER\n\ny AS Game\nEND   TYPE",
     "program(statement(type_def(ident'P' type_field(ident'x' type_name(builtin_type'INTEGER')) "
     "type_field(ident'y' type_name(ident'Game')))) EOI)"},
    {Rule::program, "TYPE P\nx AS INTEGER\nENDTYPE",
     "program(statement(type_def(ident'P' type_field(ident'x' type_name(builtin_type'INTEGER')))) "
     "EOI)"},
    {Rule::program, "TYPE P\nx AS INTEGER ' c\nEND TYPE",
     "program(statement(type_def(ident'P' type_field(ident'x' type_name(builtin_type'INTEGER')))) "
     "EOI)"},
    {Rule::program, "TYPE P\nx AS INTEGER\n' c\ny AS STRING\nEND TYPE",
     "error 3:1 expected ident"});

}  // namespace
}  // namespace velto::core::testing
