// Runtime statements: SET STATE, the registering CALL forms with their units, LOCAL and names,
// the STOP forms and EVENT.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

// The four registering forms come through call_stmt before the plain CALL.
VELTO_GRAMMAR_TABLE(
    RegisteringCalls, statement_style(),
    GrammarCase{
        Rule::program, "CALL TIMER Tick() EVERY 16 MILLISECONDS AS \"main\"",
        "program(statement(function_stmt(call_stmt(call_timer_stmt(call_target(ident'Tick') "
        "timer_mode'EVERY' expression'16 ' time_unit'MILLISECONDS' string'\"main\"')))) EOI)"},
    {Rule::program, "CALL TIMER Show() AFTER 5 SECONDS AS \"delay\"",
     "program(statement(function_stmt(call_stmt(call_timer_stmt(call_target(ident'Show') "
     "timer_mode'AFTER' expression'5 ' time_unit'SECONDS' string'\"delay\"')))) EOI)"},
    // The plural is tried first, so the singular is taken only on its own.
    {Rule::program, "CALL TIMER Show() AFTER 1 SECOND AS \"d\"",
     "program(statement(function_stmt(call_stmt(call_timer_stmt(call_target(ident'Show') "
     "timer_mode'AFTER' expression'1 ' time_unit'SECOND' string'\"d\"')))) EOI)"},
    {Rule::program, "CALL TIMER Tick() EVERY 1 MILLISECOND AS \"t\"",
     "error 1:27 expected kw_or, kw_and, kw_mod, comparison_op, add_op, postfix_op, or time_unit"},
    {Rule::program, "CALL TIMER Tick() EVERY 16 AS \"t\"",
     "error 1:28 expected kw_or, kw_and, kw_mod, comparison_op, add_op, postfix_op, or time_unit"},
    {Rule::program, "CALL THREAD Loader() LOCAL AS \"l\"",
     "program(statement(function_stmt(call_stmt(call_thread_stmt(call_target(ident'Loader') "
     "local_modifier'LOCAL' string'\"l\"')))) EOI)"},
    {Rule::program, "CALL THREAD Loader() AS \"l\"",
     "program(statement(function_stmt(call_stmt(call_thread_stmt(call_target(ident'Loader') "
     "string'\"l\"')))) EOI)"},
    // The parentheses are required, and so are AS and the name.
    {Rule::program, "CALL THREAD Loader AS \"l\"", "error 1:13 expected call_deref"},
    {Rule::program, "CALL THREAD Loader()", "error 1:21 expected local_modifier"},
    {Rule::program, "CALL RENDER Draw(1, 2) AS \"r\"",
     "program(statement(function_stmt(call_stmt(call_render_stmt(call_target(ident'Draw') "
     "arg_list(expression'1' expression'2') string'\"r\"')))) EOI)"},
    {Rule::program, "call event OnHit() as \"hit\"",
     "program(statement(function_stmt(call_stmt(call_event_stmt(call_target(ident'OnHit') "
     "string'\"hit\"')))) EOI)"},
    // No space is needed after a keyword; a routine named Timer is a plain call.
    {Rule::program, "CALL TIMERTICK() EVERY 1 SECOND AS \"t\"",
     "program(statement(function_stmt(call_stmt(call_timer_stmt(call_target(ident'TICK') "
     "timer_mode'EVERY' expression'1 ' time_unit'SECOND' string'\"t\"')))) EOI)"},
    {Rule::program, "CALL Timer()",
     "program(statement(function_stmt(call_stmt(call_basic_stmt(call_target(ident'Timer'))))) "
     "EOI)"});

// Names after STOP and EVENT are string literals, never expressions.
VELTO_GRAMMAR_TABLE(
    StateStopAndEvent, statement_style(),
    GrammarCase{Rule::program, "SET STATE \"menu\"",
                "program(statement(runtime_stmt(set_state_stmt(expression'\"menu\"'))) EOI)"},
    {Rule::program, "SET STATE NEXTSTATE$",
     "program(statement(runtime_stmt(set_state_stmt(expression'NEXTSTATE$'))) EOI)"},
    {Rule::program, "STOP TIMER",
     "program(statement(runtime_stmt(stop_timer_stmt'STOP TIMER')) EOI)"},
    {Rule::program, "STOP TIMER \"main\"",
     "program(statement(runtime_stmt(stop_timer_stmt(string'\"main\"'))) EOI)"},
    {Rule::program, "STOP TIMER NAME$", "error 1:12 expected EOI or string"},
    {Rule::program, "STOP THREAD \"l\"",
     "program(statement(runtime_stmt(stop_thread_stmt(string'\"l\"'))) EOI)"},
    {Rule::program, "STOPRENDER",
     "program(statement(runtime_stmt(stop_render_stmt'STOPRENDER')) EOI)"},
    {Rule::program, "EVENT \"boom\"",
     "program(statement(runtime_stmt(event_stmt(string'\"boom\"'))) EOI)"},
    {Rule::program, "EVENT", "error 1:6 expected string or lvalue_postfix"},
    {Rule::program, "EVENT NAME$", "error 1:7 expected string or lvalue_postfix"},
    // A line that begins with a STOP form is taken by it, even when meant as an assignment.
    {Rule::program, "stopTimer = 1", "error 1:11 expected EOI or string"},
    {Rule::program, "STOPRENDERCOUNT = 0", "error 1:11 expected EOI or string"});

}  // namespace
}  // namespace velto::core::testing
