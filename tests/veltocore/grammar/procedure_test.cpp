// FUNCTION and SUB definitions, DEFINE and DECLARE, parameters with modes and types, RETURN and
// the plain CALL with its target.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

// Rows that fail give the line and column of the reported position, which can lie before the text
// that looks wrong. In "SUB Tick() AS INTEGER" it is column 10, the closing parenthesis where a
// param was tried, not the AS. "byref" as a lone parameter is used up by the mode, so the missing
// ident is reported at column 17, again the parenthesis. Empty parentheses leave no param_list
// node, so Roll and Roll() give the same tree. END and SUB may be joined or parted by one space,
// but two spaces or a tab fail. A call target takes one dot at most.
VELTO_GRAMMAR_TABLE(
    Procedures, statement_style(),
    GrammarCase{Rule::program,
                "FUNCTION Add(a AS INTEGER, b AS INTEGER) AS INTEGER\nRETURN a + b\nEND FUNCTION",
                "program(statement(function_stmt(function_def(ident'Add' param_list(param(ident'a' "
                "type_name(builtin_type'INTEGER')) param(ident'b' "
                "type_name(builtin_type'INTEGER'))) type_name(builtin_type'INTEGER') "
                "block(statement(function_stmt(return_stmt(kw_return'RETURN' expression'a + b')))) "
                "end_function'END FUNCTION'))) EOI)"},
    {Rule::program, "FUNCTION Roll\nEND FUNCTION",
     "program(statement(function_stmt(function_def(ident'Roll' block end_function'END FUNCTION'))) "
     "EOI)"},
    {Rule::program, "FUNCTION Roll()\nEND FUNCTION",
     "program(statement(function_stmt(function_def(ident'Roll' block end_function'END FUNCTION'))) "
     "EOI)"},
    {Rule::program, "FUNCTION Roll AS INTEGER\nEND FUNCTION",
     "program(statement(function_stmt(function_def(ident'Roll' type_name(builtin_type'INTEGER') "
     "block end_function'END FUNCTION'))) EOI)"},
    {Rule::program, "SUB Tick()\nEND SUB",
     "program(statement(function_stmt(sub_def(ident'Tick' block end_sub'END SUB'))) EOI)"},
    {Rule::program, "SUB Tick() AS INTEGER\nEND SUB", "error 1:10 expected param"},
    {Rule::program, "FUNCTION Clamp(value, lo, hi)\nEND FUNCTION",
     "program(statement(function_stmt(function_def(ident'Clamp' param_list(param(ident'value') "
     "param(ident'lo') param(ident'hi')) block end_function'END FUNCTION'))) EOI)"},
    {Rule::program, "SUB Tick\nENDSUB",
     "program(statement(function_stmt(sub_def(ident'Tick' block end_sub'ENDSUB'))) EOI)"},
    {Rule::program, "SUB Tick\nend sub",
     "program(statement(function_stmt(sub_def(ident'Tick' block end_sub'end sub'))) EOI)"},
    {Rule::program, "SUB Tick\nEND  SUB", "error 2:6 expected word_boundary or lvalue_postfix"},
    {Rule::program, "SUB Tick\nEND\tSUB", "error 2:5 expected word_boundary or lvalue_postfix"},
    {Rule::program, "SUB Tick\nEND FUNCTION", "error 2:5 expected word_boundary or lvalue_postfix"},
    {Rule::program, "SUB Tick(): PRINT 1: END SUB",
     "program(statement(function_stmt(sub_def(ident'Tick' "
     "block(statement(io_stmt(print_stmt(kw_print'PRINT' print_list(expression'1'))))) end_sub'END "
     "SUB'))) EOI)"},
    {Rule::program, "SUB Outer\nFUNCTION Inner\nEND FUNCTION\nEND SUB",
     "program(statement(function_stmt(sub_def(ident'Outer' "
     "block(statement(function_stmt(function_def(ident'Inner' block end_function'END FUNCTION')))) "
     "end_sub'END SUB'))) EOI)"},
    {Rule::program, "DECLARE SUB Tick()",
     "program(statement(function_stmt(declare_sub_stmt(ident'Tick'))) EOI)"},
    {Rule::program, "DEFINE FUNCTION Area(w, h) AS DOUBLE",
     "program(statement(function_stmt(define_function_stmt(ident'Area' param_list(param(ident'w') "
     "param(ident'h')) type_name(builtin_type'DOUBLE')))) EOI)"},
    {Rule::program, "DECLARE SUB Tick", "error 1:9 expected lvalue_postfix"},
    {Rule::program, "DECLARE SUB Tick() AS INTEGER", "error 1:20 expected EOI"},
    {Rule::program, "SUB s(BYREF n AS INTEGER, BYVAL s$)\nEND SUB",
     "program(statement(function_stmt(sub_def(ident's' param_list(param(param_mode'BYREF' ident'n' "
     "type_name(builtin_type'INTEGER')) param(param_mode'BYVAL' ident's$')) block end_sub'END "
     "SUB'))) EOI)"},
    // The mode words have no boundary test.
    {Rule::program, "FUNCTION f(byValue)\nEND FUNCTION",
     "program(statement(function_stmt(function_def(ident'f' param_list(param(param_mode'byVal' "
     "ident'ue')) block end_function'END FUNCTION'))) EOI)"},
    {Rule::program, "FUNCTION f(byref)\nEND FUNCTION", "error 1:17 expected ident"},
    {Rule::program, "SUB s(a, )\nEND SUB", "error 1:10 expected param"},
    {Rule::program, "SUB s(a, , b)\nEND SUB", "error 1:10 expected param"},
    {Rule::program, "RETURN",
     "program(statement(function_stmt(return_stmt(kw_return'RETURN'))) EOI)"},
    {Rule::program, "RETURN x + 1",
     "program(statement(function_stmt(return_stmt(kw_return'RETURN' expression'x + 1'))) EOI)"},
    {Rule::program, "RETURNx", "error 1:8 expected lvalue_postfix"},
    {Rule::program, "CALL Tick(1, 2)",
     "program(statement(function_stmt(call_stmt(call_basic_stmt(call_target(ident'Tick') "
     "arg_list(expression'1' expression'2'))))) EOI)"},
    {Rule::program, "CALL Tick", "error 1:6 expected call_deref or lvalue_postfix"},
    {Rule::program, "CALL Utils.Clamp(5, 0, 10)",
     "program(statement(function_stmt(call_stmt(call_basic_stmt(call_target(ident'Utils' "
     "ident'Clamp') arg_list(expression'5' expression'0' expression'10'))))) EOI)"},
    {Rule::program, "CALL a.b.c()", "error 1:6 expected call_deref or lvalue_postfix"},
    {Rule::program, "CALL &handler()",
     "program(statement(function_stmt(call_stmt(call_basic_stmt(call_target(call_deref'&' "
     "ident'handler'))))) EOI)"},
    {Rule::program, "CALL & handler ( )",
     "program(statement(function_stmt(call_stmt(call_basic_stmt(call_target(call_deref'&' "
     "ident'handler'))))) EOI)"},
    // function_stmt comes before assignment and CALL has no boundary test.
    {Rule::program, "callback(5)",
     "program(statement(function_stmt(call_stmt(call_basic_stmt(call_target(ident'back') "
     "arg_list(expression'5'))))) EOI)"});

}  // namespace
}  // namespace velto::core::testing
