// PAUSE, YIELD and DEBUGGER with their word boundary, DELAY and its UNTIL form, the COOLDOWN block
// and the EXIT forms.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

// Parses the timing and EXIT statements and checks the exact tree or error, above all where a
// keyword ends. PAUSE, YIELD and DEBUGGER need a boundary, so PAUSE 5 fails at column 7. DELAY and
// UNTIL need none: delays = 5 waits for the expression s = 5, and untilDone leaves Done. delay = 5
// still becomes an assignment, because = 5 is no expression and the delay rule gives up. EXIT
// takes any run of spaces, or none, before its target. EXIT FORM matches EXIT FOR and then fails
// on the M at column 9.
VELTO_GRAMMAR_TABLE(
    TimingAndExit, statement_style(),
    GrammarCase{Rule::program, "pause",
                "program(statement(control_stmt(pause_stmt(word_boundary))) EOI)"},
    {Rule::program, "YIELD ' c\n",
     "program(statement(control_stmt(yield_stmt(word_boundary))) EOI)"},
    {Rule::program, "DEBUGGER",
     "program(statement(control_stmt(debugger_stmt(word_boundary))) EOI)"},
    {Rule::program, "PAUSE 5", "error 1:7 expected word_boundary or lvalue_postfix"},
    {Rule::program, "YIELD x", "error 1:7 expected word_boundary or lvalue_postfix"},
    {Rule::program, "PAUSEX", "error 1:7 expected lvalue_postfix"},
    {Rule::program, "DEBUGGER$", "error 1:10 expected lvalue_postfix"},
    {Rule::program, "DEBUGGER : x = 1", "error 1:12 expected EOI"},
    {Rule::program, "DELAY 500",
     "program(statement(control_stmt(delay_stmt(expression'500'))) EOI)"},
    {Rule::program, "DELAY UNTIL ready",
     "program(statement(control_stmt(delay_stmt(delay_until(expression'ready')))) EOI)"},
    {Rule::program, "DELAY UNTIL x > 3 TIMEOUT 2000",
     "program(statement(control_stmt(delay_stmt(delay_until(expression'x > 3 ' "
     "expression'2000')))) EOI)"},
    {Rule::program, "DELAY untilDone",
     "program(statement(control_stmt(delay_stmt(delay_until(expression'Done')))) EOI)"},
    // DELAY has no boundary and control_stmt comes before assignment.
    {Rule::program, "delays = 5",
     "program(statement(control_stmt(delay_stmt(expression's = 5'))) EOI)"},
    {Rule::program, "delay = 5",
     "program(statement(assignment(lvalue(ident'delay') expression'5')) EOI)"},
    {Rule::program, "DELAY UNTIL x TIMEOUT", "error 1:22 expected not_expr"},
    {Rule::program, "COOLDOWN 100\nEND COOLDOWN",
     "program(statement(control_stmt(cooldown_stmt(expression'100' block end_cooldown'END "
     "COOLDOWN'))) EOI)"},
    {Rule::program, "COOLDOWN 100: PRINT 1: END COOLDOWN",
     "program(statement(control_stmt(cooldown_stmt(expression'100' "
     "block(statement(io_stmt(print_stmt(kw_print'PRINT' print_list(expression'1'))))) "
     "end_cooldown'END COOLDOWN'))) EOI)"},
    {Rule::program, "COOLDOWN 100\nendcooldown",
     "program(statement(control_stmt(cooldown_stmt(expression'100' block "
     "end_cooldown'endcooldown'))) EOI)"},
    {Rule::program, "COOLDOWN 100\nEND  COOLDOWN",
     "error 2:6 expected word_boundary or lvalue_postfix"},
    {Rule::program, "COOLDOWN 100\nEND\tCOOLDOWN",
     "error 2:5 expected word_boundary or lvalue_postfix"},
    {Rule::program, "COOLDOWN\nEND COOLDOWN", "error 1:9 expected not_expr or lvalue_postfix"},
    {Rule::program, "EXIT FOR",
     "program(statement(control_stmt(exit_stmt(exit_for'EXIT FOR'))) EOI)"},
    {Rule::program, "exit do", "program(statement(control_stmt(exit_stmt(exit_do'exit do'))) EOI)"},
    {Rule::program, "EXIT     WHILE",
     "program(statement(control_stmt(exit_stmt(exit_while'EXIT     WHILE'))) EOI)"},
    {Rule::program, "EXITSUB",
     "program(statement(control_stmt(exit_stmt(exit_sub'EXITSUB'))) EOI)"},
    {Rule::program, "EXIT FUNCTION",
     "program(statement(control_stmt(exit_stmt(exit_function'EXIT FUNCTION'))) EOI)"},
    {Rule::program, "EXIT", "error 1:5 expected lvalue_postfix"},
    {Rule::program, "EXIT LOOP", "error 1:6 expected lvalue_postfix"},
    {Rule::program, "EXIT FORM", "error 1:9 expected EOI"});

}  // namespace
}  // namespace velto::core::testing
