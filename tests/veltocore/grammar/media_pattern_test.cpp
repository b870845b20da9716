// PATTERN blocks: header clauses, the three step kinds with their clauses, the STEP word, and
// the keywords that run into longer names.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

VELTO_GRAMMAR_TABLE(
    PatternBlocks, statement_style(),
    GrammarCase{
        Rule::program,
        "PATTERN \"patrol\" LOOP\n\"walk\" DURATION 60\nWAITFOR x > 100 TIMEOUT 120\nHIDE\nEND "
        "PATTERN",
        one_statement("pattern_stmt(pattern_def(expression'\"patrol\" ' pattern_loop_mod'LOOP' "
                      "pattern_body(pattern_step(pattern_behavior_step(expression'\"walk\" ' "
                      "pattern_duration_clause(expression'60'))) pattern_step(pattern_waitfor_step("
                      "expression'x > 100 ' expression'120')) pattern_step(pattern_command_step("
                      "pattern_hide_cmd'HIDE'))) end_pattern'END PATTERN'))")},
    {Rule::program, "PATTERN \"p\" INCLUDES(\"a\", \"b\") LOOP\nEND PATTERN",
     one_statement("pattern_stmt(pattern_def(expression'\"p\" ' includes_clause(expression'\"a\"' "
                   "expression'\"b\"') pattern_loop_mod'LOOP' pattern_body end_pattern'END "
                   "PATTERN'))")},
    {Rule::program, "PATTERN\"x\" : SHOW : HIDE : ENDPATTERN",
     one_statement(
         "pattern_stmt(pattern_def(expression'\"x\" ' pattern_body(pattern_step("
         "pattern_command_step(pattern_show_cmd'SHOW')) pattern_step(pattern_command_step("
         "pattern_hide_cmd'HIDE'))) end_pattern'ENDPATTERN'))")},
    {Rule::program, "PATTERN \"x\"\n' wait for the player\nHIDE ' gone\nend pattern",
     one_statement("pattern_stmt(pattern_def(expression'\"x\"' pattern_body(block_comment'\\' wait "
                   "for the player' pattern_step(pattern_command_step(pattern_hide_cmd'HIDE'))) "
                   "end_pattern'end pattern'))")},
    // ENDPATTERN written as one word closes the block even with a line after it, instead of
    // being read as a behaviour step of that name; a longer name is still a step.
    {Rule::program, "PATTERN \"x\"\nSHOW\nENDPATTERN\nPRINT 1",
     "program(statement(pattern_stmt(pattern_def(expression'\"x\"' pattern_body(pattern_step("
     "pattern_command_step(pattern_show_cmd'SHOW'))) end_pattern'ENDPATTERN'))) statement(io_stmt("
     "print_stmt(kw_print'PRINT' print_list(expression'1')))) EOI)"},
    {Rule::program, "PATTERN \"x\"\nendpatternX\nEND PATTERN",
     one_statement("pattern_stmt(pattern_def(expression'\"x\"' pattern_body(pattern_step("
                   "pattern_behavior_step(expression'endpatternX'))) end_pattern'END PATTERN'))")},
    // A name that begins with STEP or WAITFOR loses those letters to the keyword.
    {Rule::program, "PATTERN \"x\"\nstepSize\nwaitforReady\nEND PATTERN",
     one_statement("pattern_stmt(pattern_def(expression'\"x\"' pattern_body(pattern_step("
                   "pattern_step_keyword'step' pattern_behavior_step(expression'Size')) "
                   "pattern_step(pattern_waitfor_step(expression'Ready'))) end_pattern'END "
                   "PATTERN'))")},
    // Without END PATTERN, a statement that merely begins with the word is no pattern.
    {Rule::program, "patternCount = 3",
     one_statement("assignment(lvalue(ident'patternCount') expression'3')")});

VELTO_GRAMMAR_TABLE(
    PatternSteps, statement_style(),
    GrammarCase{
        Rule::pattern_step, "STEP Show",
        "pattern_step(pattern_step_keyword'STEP' pattern_command_step(pattern_show_cmd'Show'))"},
    {Rule::pattern_step, "FADE", "pattern_step(pattern_command_step(pattern_fade_cmd'FADE'))"},
    {Rule::pattern_step, "FADE SPEED 2 WHEN done",
     "pattern_step(pattern_command_step(pattern_fade_cmd(expression'2 ') pattern_when_clause("
     "expression'done')))"},
    {Rule::pattern_step, "BEVENT \"hit\" SYNC",
     "pattern_step(pattern_command_step(pattern_bevent_cmd(expression'\"hit\" ' "
     "pattern_bevent_sync'SYNC')))"},
    {Rule::pattern_step, "BEVENT \"hit\"",
     "pattern_step(pattern_command_step(pattern_bevent_cmd(expression'\"hit\"')))"},
    {Rule::pattern_step, "retag \"boss\"",
     "pattern_step(pattern_command_step(pattern_retag_cmd(expression'\"boss\"')))"},
    {Rule::pattern_step, "GOTOPATTERN next$ WHEN done",
     "pattern_step(pattern_command_step(pattern_gotopattern_cmd(expression'next$ ') "
     "pattern_when_clause(expression'done')))"},
    {Rule::pattern_step, "SOLID WHEN visible",
     "pattern_step(pattern_command_step(pattern_solid_cmd'SOLID' pattern_when_clause("
     "expression'visible')))"},
    // A command word that lacks its operand is a behaviour step named by that variable.
    {Rule::pattern_step, "RETAG", "pattern_step(pattern_behavior_step(expression'RETAG'))"},
    {Rule::pattern_step, "WAITFOR", "pattern_step(pattern_behavior_step(expression'WAITFOR'))"},
    {Rule::pattern_step, "\"walk\" WHEN y > 200",
     "pattern_step(pattern_behavior_step(expression'\"walk\" ' pattern_when_clause("
     "expression'y > 200')))"},
    {Rule::pattern_step, "\"walk\" DURATION 30 WHEN done",
     "pattern_step(pattern_behavior_step(expression'\"walk\" ' pattern_duration_clause("
     "expression'30 ') pattern_when_clause(expression'done')))"});

VELTO_GRAMMAR_FAILS(PatternFailures,
                    FailCase{"PATTERN \"p\" LOOP INCLUDES(\"a\")\nEND PATTERN", "1:13"},
                    {"PATTERN \"x\"\nFADE SPEED\nEND PATTERN", "2:11"},
                    {"PATTERN \"x\"\nWAITFOR done TIMEOUT\nEND PATTERN", "2:21"},
                    {"PATTERN \"x\"\n\"walk\" WHEN done DURATION 30\nEND PATTERN", "2:18"},
                    {"PATTERN \"x\"\nSHOW WHEN\nEND PATTERN", "2:10"},
                    // A variable that begins with a command word is taken as that command.
                    {"PATTERN \"x\"\nshowTime\nEND PATTERN", "2:5"},
                    {"PATTERN \"x\"\nREM wait here\nEND PATTERN", "2:5"},
                    {"PATTERN \"x\"\nSHOW\nEND  PATTERN", "3:6"},
                    {"PATTERN \"x\"\nSHOW\nEND\tPATTERN", "3:5"});

}  // namespace
}  // namespace velto::core::testing
