// PATTERN blocks: header clauses, the three step kinds, how a behaviour step ends, and the
// one-shot commands with their operands and conditions.
#include <gtest/gtest.h>

#include "statement_cases.hpp"

namespace velto::ast {
namespace {

using testing::expect_trees;
using testing::TreeCase;

// Each source text is parsed, built and printed, and the printout must match in full, so a field
// that turns up unexpectedly fails the case as surely as a missing one. Fields at rest are not
// printed: without LOOP, INCLUDES or steps, `PATTERN "idle"` prints its name alone.
TEST(MediaPatternBuilder, HeaderAndStepsKeepSourceOrder) {
    const TreeCase cases[] = {
        {"PATTERN \"patrol\" LOOP\n\"walk\" DURATION 60\nWAITFOR x > 100 TIMEOUT 120\nHIDE\n"
         "END PATTERN",
         "PatternDef{name=\"patrol\", is_loop=true, steps=[BehaviorStep{name=\"walk\", "
         "mode=Duration{ticks=60}}, WaitForStep{condition=(X > 100), timeout=120}, "
         "CommandStep{cmd=Hide{}}]}"},
        // Comment and blank lines add no steps.
        {"PATTERN \"p\" INCLUDES(\"a\", \"b\")\n' c\n\nSHOW\nEND PATTERN",
         "PatternDef{name=\"p\", includes=[\"a\", \"b\"], steps=[CommandStep{cmd=Show{}}]}"},
        {"PATTERN \"idle\"\nEND PATTERN", "PatternDef{name=\"idle\"}"},
    };
    expect_trees(cases);
}

// The clauses present choose the mode: none prints no mode, DURATION gives Duration, WHEN gives
// When, and both together give DurationWhen. After STEP the name is an expression, so run$ prints
// as the variable RUN$ without quotes.
TEST(MediaPatternBuilder, BehaviourStepsEndByDurationConditionOrBoth) {
    const TreeCase cases[] = {
        {"PATTERN \"p\"\nWAITFOR ready\n\"walk\"\n\"walk\" WHEN done\n\"walk\" DURATION 3 WHEN "
         "done\n"
         "STEP run$ DURATION t\nEND PATTERN",
         "PatternDef{name=\"p\", steps=[WaitForStep{condition=READY}, BehaviorStep{name=\"walk\"}, "
         "BehaviorStep{name=\"walk\", mode=When{condition=DONE}}, BehaviorStep{name=\"walk\", "
         "mode=DurationWhen{ticks=3, condition=DONE}}, BehaviorStep{name=RUN$, "
         "mode=Duration{ticks=T}}]}"},
    };
    expect_trees(cases);
}

// A trailing WHEN belongs to the step and not to the command: `RETAG "t" WHEN a` puts A in
// when_condition beside cmd=Retag. STEP DISABLE builds a command, whereas STEP before a name
// expression builds a behaviour step.
TEST(MediaPatternBuilder, CommandsCarryTheirOperandsAndConditions) {
    const TreeCase cases[] = {
        {"PATTERN \"p\"\nFADE\nFADE SPEED 2\nRETAG \"t\" WHEN a\nGOTOPATTERN \"q\"\n"
         "BEVENT \"hit\" SYNC\nBEVENT \"hit\"\nSTEP DISABLE\nSOLID\nGHOST WHEN b\nEND PATTERN",
         "PatternDef{name=\"p\", steps=[CommandStep{cmd=Fade{}}, CommandStep{cmd=Fade{speed=2}}, "
         "CommandStep{cmd=Retag{tag=\"t\"}, when_condition=A}, CommandStep{cmd=GotoPattern{"
         "name=\"q\"}}, CommandStep{cmd=BEvent{handler=\"hit\", sync=true}}, CommandStep{"
         "cmd=BEvent{handler=\"hit\"}}, CommandStep{cmd=Disable{}}, CommandStep{cmd=Solid{}}, "
         "CommandStep{cmd=Ghost{}, when_condition=B}]}"},
    };
    expect_trees(cases);
}

}  // namespace
}  // namespace velto::ast
