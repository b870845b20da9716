// PRINT with WORDS, RATE, items and separators; INPUT with WITH CURSOR, prompt and variables;
// RANDOMIZE.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

// How far a keyword reaches into the next word differs here. WORDS matches by its letters alone,
// so wordsLeft becomes WORDS and the item Left, while wordCount stays a name. RATE needs its
// bracket: rate(2) straight after PRINT sets the rate, a bare rate is a variable, and (rate(2)) is
// an ordinary expression. INPUTx reads as INPUT x, yet PRINTX and RANDOMIZEx are not split. Order
// matters as well: WORDS comes before RATE, and WITH CURSOR before the prompt. INPUT takes plain
// names, so arr(1) stops at the bracket, column 10.
VELTO_GRAMMAR_TABLE(
    ConsoleStatements, statement_style(),
    GrammarCase{Rule::program, "PRINT",
                "program(statement(io_stmt(print_stmt(kw_print'PRINT'))) EOI)"},
    {Rule::program, "PRINT;",
     "program(statement(io_stmt(print_stmt(kw_print'PRINT' print_sep';'))) EOI)"},
    {Rule::program, "PRINT ,",
     "program(statement(io_stmt(print_stmt(kw_print'PRINT' print_sep','))) EOI)"},
    // A trailing separator belongs to print_stmt, the others to print_list.
    {Rule::program, "PRINT a, b; c;",
     "program(statement(io_stmt(print_stmt(kw_print'PRINT' print_list(expression'a' print_sep',' "
     "expression'b' print_sep';' expression'c') print_sep';'))) EOI)"},
    {Rule::program, "PRINT a,, b", "error 1:9 expected EOI or not_expr"},
    {Rule::program, "PRINT ; a", "error 1:9 expected EOI"},
    {Rule::program, "PRINT a b",
     "error 1:9 expected EOI, kw_or, kw_and, kw_mod, comparison_op, add_op, postfix_op, or "
     "print_sep"},
    {Rule::program, "PRINT WORDS RATE(0.05) \"hi\"",
     "program(statement(io_stmt(print_stmt(kw_print'PRINT' print_words'WORDS' "
     "print_rate(expression'0.05') print_list(expression'\"hi\"')))) EOI)"},
    {Rule::program, "PRINT RATE(5) WORDS x",
     "error 1:21 expected EOI, kw_or, kw_and, kw_mod, comparison_op, add_op, postfix_op, or "
     "print_sep"},
    {Rule::program, "PRINT wordsLeft",
     "program(statement(io_stmt(print_stmt(kw_print'PRINT' print_words'words' "
     "print_list(expression'Left')))) EOI)"},
    {Rule::program, "PRINT wordCount",
     "program(statement(io_stmt(print_stmt(kw_print'PRINT' print_list(expression'wordCount')))) "
     "EOI)"},
    {Rule::program, "PRINT rate(2)",
     "program(statement(io_stmt(print_stmt(kw_print'PRINT' print_rate(expression'2')))) EOI)"},
    {Rule::program, "PRINT rate",
     "program(statement(io_stmt(print_stmt(kw_print'PRINT' print_list(expression'rate')))) EOI)"},
    {Rule::program, "PRINT (rate(2))",
     "program(statement(io_stmt(print_stmt(kw_print'PRINT' print_list(expression'(rate(2))')))) "
     "EOI)"},
    {Rule::program, "PRINTX", "error 1:7 expected lvalue_postfix"},
    {Rule::program, "INPUT a, b, c",
     "program(statement(io_stmt(input_stmt(ident'a' ident'b' ident'c'))) EOI)"},
    {Rule::program, "INPUT \"Name\"; n$",
     "program(statement(io_stmt(input_stmt(input_prompt(string'\"Name\"') ident'n$'))) EOI)"},
    {Rule::program, "INPUT \"Name\", n$",
     "program(statement(io_stmt(input_stmt(input_prompt(string'\"Name\"') ident'n$'))) EOI)"},
    {Rule::program, "INPUT \"Name\" n$",
     "error 1:7 expected ident, input_with_cursor, input_prompt, or lvalue_postfix"},
    {Rule::program, "INPUT WITH CURSOR(\"_\") \"Name: \"; n$",
     "program(statement(io_stmt(input_stmt(input_with_cursor(string'\"_\"') "
     "input_prompt(string'\"Name: \"') ident'n$'))) EOI)"},
    {Rule::program, "INPUT \"Name: \"; WITH CURSOR(\"_\") n$", "error 1:22 expected EOI"},
    {Rule::program, "INPUT WITHCURSOR(\"_\") n$",
     "program(statement(io_stmt(input_stmt(input_with_cursor(string'\"_\"') ident'n$'))) EOI)"},
    {Rule::program, "INPUT arr(1)", "error 1:10 expected EOI"},
    {Rule::program, "INPUT p.x", "error 1:8 expected EOI"},
    {Rule::program, "INPUT a,", "error 1:9 expected ident"},
    {Rule::program, "INPUT withdrawal",
     "program(statement(io_stmt(input_stmt(ident'withdrawal'))) EOI)"},
    {Rule::program, "INPUTx", "program(statement(io_stmt(input_stmt(ident'x'))) EOI)"},
    {Rule::program, "RANDOMIZE",
     "program(statement(io_stmt(randomize_stmt(kw_randomize'RANDOMIZE'))) EOI)"},
    {Rule::program, "RANDOMIZE 42",
     "program(statement(io_stmt(randomize_stmt(kw_randomize'RANDOMIZE' expression'42'))) EOI)"},
    {Rule::program, "RANDOMIZEx", "error 1:11 expected lvalue_postfix"});

}  // namespace
}  // namespace velto::core::testing
