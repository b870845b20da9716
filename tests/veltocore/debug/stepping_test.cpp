// Stops and stepping with a scripted client against the interpreter: breakpoints, StepIn,
// StepOver and StepOut by call depth through nested SUBs, the entry stop, DEBUGGER statements,
// and the commands a running program takes (breakpoint changes, Pause, Terminate).
#include "debug_fixture.hpp"

namespace velto::core::test {
namespace {

namespace cmd = debug_command;
using Batches = std::vector<std::vector<DebugCommand>>;

// The trailing numbers are the line numbers the cases below use in their breakpoints and stops,
// and the indentation gives the columns: 6:3 is the CALL inside OUTER. After the SUB definitions a
// run goes through 9, 6, 2, 3, 7, 10, with 6 and 7 one call deep and 2 and 3 two calls deep.
// Adding or moving a line shifts the expectations built on these places.
constexpr std::string_view kNested =
    "SUB INNER\n"       // 1
    "  A = 1\n"         // 2
    "  B = 2\n"         // 3
    "END SUB\n"         // 4
    "SUB OUTER\n"       // 5
    "  CALL INNER()\n"  // 6
    "  C = 3\n"         // 7
    "END SUB\n"         // 8
    "CALL OUTER()\n"    // 9
    "D = 4\n";          // 10

struct StopCase {
    std::string_view name;
    std::string_view source;
    // Locations as text; the cases give a bare line number, without a file.
    std::vector<std::string_view> breakpoints;
    bool stop_on_entry;
    std::vector<DebugCommand> queued_before;  // taken while the program runs
    // One batch for each stop, in order. A batch may go past the command that resumes: in
    // {StepOut, Pause} the Pause is taken by the program once it runs again.
    Batches at_stops;
    // The complete event list. A stop is followed by the Continued or Terminated that ended it,
    // while queries dropped by a running program leave no entry.
    std::vector<std::string> events;
    // Display texts after the run; a variable whose assignment never ran reads as 0.
    std::vector<std::pair<std::string_view, std::string_view>> globals_after;
};

// Both strings have to stay above kStopCases: such objects are initialized in the order of their
// definitions within a file, and the table copies them.
const std::string kContinued = "Continued";
const std::string kTerminated = "Terminated { reason: \"User terminated\" }";

class Stops : public DebugRun, public ::testing::WithParamInterface<StopCase> {};

TEST_P(Stops, StopWhereTheStepModeAndBreakpointsSay) {
    const StopCase& c = GetParam();
    load(c.source);
    // A refused location ends the test here, so it can't pass for a stop that was missed.
    for (std::string_view location : c.breakpoints) ASSERT_TRUE(debugger->add_breakpoint(location));
    debugger->set_stop_on_entry(c.stop_on_entry);
    for (const DebugCommand& command : c.queued_before) client->queue(command);
    client->script(c.at_stops);
    run();
    // Comparing whole lists makes an extra stop fail as surely as a missing one.
    EXPECT_EQ(summaries(client->events()), c.events);
    // Shows how far the program got: D = 4 proves that it ran to its last line after the final
    // Continue.
    for (const auto& [name, value] : c.globals_after) EXPECT_EQ(global(name), value) << name;
    EXPECT_TRUE(sink->reports().empty());
}

const StopCase kStopCases[] = {
    {"StepOverRunsTheCallAndStopsAtTheSameDepthThenShallower",
     kNested,
     {"6"},
     false,
     {},
     {{cmd::StepOver{}}, {cmd::StepOver{}}, {cmd::Continue{}}},
     {"stop breakpoint 6:3", kContinued, "stop step 7:3", kContinued, "stop step 10:1", kContinued},
     {{"D", "4"}}},
    {"StepOutStopsAtTheFirstShallowerStatement",
     kNested,
     {"2"},
     false,
     {},
     {{cmd::StepOut{}}, {cmd::StepOut{}}, {cmd::Continue{}}},
     {"stop breakpoint 2:3", kContinued, "stop step 7:3", kContinued, "stop step 10:1", kContinued},
     {{"D", "4"}}},
    {"StepOutAtTheTopLevelStopsOnlyAtBreakpoints",
     kNested,
     {"9", "3"},
     false,
     {},
     {{cmd::StepOut{}}, {cmd::Continue{}}},
     {"stop breakpoint 9:1", kContinued, "stop step 3:3", kContinued},
     {{"D", "4"}}},
    {"StepInEntersTheRoutine",
     kNested,
     {"6"},
     false,
     {},
     {{cmd::StepIn{}}, {cmd::StepIn{}}, {cmd::Continue{}}},
     {"stop breakpoint 6:3", kContinued, "stop step 2:3", kContinued, "stop step 3:3", kContinued},
     {{"D", "4"}}},
    {"ABreakpointInADeeperRoutineStopsAStepOver",
     kNested,
     {"6", "3"},
     false,
     {},
     {{cmd::StepOver{}}, {cmd::Continue{}}},
     {"stop breakpoint 6:3", kContinued, "stop step 3:3", kContinued},
     {{"D", "4"}}},
    {"TheEntryStopIsReportedOnceAlsoOnABreakpoint",
     kNested,
     {"1", "10"},
     true,
     {},
     {{cmd::Continue{}}, {cmd::Continue{}}},
     {"stop entry 1:1", kContinued, "stop breakpoint 10:1", kContinued},
     {{"D", "4"}}},
    {"EveryStatementOfABreakpointLineStops",
     "X = 1 : Y = 2\nZ = 3\n",
     {"1"},
     false,
     {},
     {{cmd::Continue{}}, {cmd::Continue{}}},
     {"stop breakpoint 1:1", kContinued, "stop breakpoint 1:9", kContinued},
     {{"Z", "3"}}},
    {"ADebuggerStatementUnderStepInStopsTwice",
     "X = 1\nDEBUGGER\nY = 2\n",
     {},
     true,
     {},
     {{cmd::StepIn{}}, {cmd::Continue{}}, {cmd::Continue{}}},
     {"stop entry 1:1", kContinued, "stop step 2:1", kContinued, "stop breakpoint 2:1", kContinued},
     {{"Y", "2"}}},
    {"APauseWhileRunningStopsTheNextStatementAndQueriesAreDropped",
     "X = 1\nY = 2\n",
     {},
     false,
     {cmd::Threads{}, cmd::StackTrace{}, cmd::Evaluate{"X"}, cmd::Continue{}, cmd::Pause{}},
     {{cmd::Continue{}}},
     {"stop pause 1:1", kContinued},
     {{"Y", "2"}}},
    // A stop the editor asked for is a pause, also in a step mode; a DEBUGGER statement reached
    // after it still reports a breakpoint.
    {"APauseWhileSteppingReportsAPause",
     "X = 1\nY = 2\nZ = 3\n",
     {},
     true,
     {},
     {{cmd::StepOut{}, cmd::Pause{}}, {cmd::Continue{}}},
     {"stop entry 1:1", kContinued, "stop pause 2:1", kContinued},
     {{"Z", "3"}}},
    {"ADebuggerStatementAfterAPauseReportsABreakpoint",
     "X = 1\nDEBUGGER\nY = 2\n",
     {},
     false,
     {cmd::Pause{}},
     {{cmd::Continue{}}, {cmd::Continue{}}},
     {"stop pause 1:1", kContinued, "stop breakpoint 2:1", kContinued},
     {{"Y", "2"}}},
    {"ABreakpointSetWhileRunningStopsTheStatementBeingChecked",
     "X = 1\nY = 2\n",
     {},
     false,
     {cmd::SetBreakpoint{1, "MAIN.VELTO"}, cmd::SetBreakpoint{2, std::nullopt},
      cmd::RemoveBreakpoint{2, std::nullopt}},
     {{cmd::Continue{}}},
     {"stop breakpoint 1:1", kContinued},
     {{"Y", "2"}}},
    {"ABreakpointInALoopBodyStopsEveryPass",
     "S = 0\nFOR I = 1 TO 3\n  S = S + I\n  S = S * 1\nNEXT\nT = S\n",
     {"4"},
     false,
     {},
     {{cmd::Continue{}}, {cmd::Continue{}}, {cmd::Continue{}}},
     {"stop breakpoint 4:3", kContinued, "stop breakpoint 4:3", kContinued, "stop breakpoint 4:3",
      kContinued},
     {{"T", "6"}}},
    {"TerminateWhileRunningStopsTheRun",
     "X = 1\nY = 2\n",
     {"2"},
     false,
     {cmd::Terminate{}},
     {},
     {kTerminated},
     {{"X", "0"}, {"Y", "0"}}},
    {"TerminateWhilePausedDoesNotRunTheStatement",
     "X = 1\nY = 2\n",
     {},
     true,
     {},
     {{cmd::Terminate{}}},
     {"stop entry 1:1", kTerminated},
     {{"X", "0"}}},
};

// The case names become test names, so they have to be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Debugger, Stops, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DebugRun, TerminateEndsTheRunWithTheStopFlag) {
    load("X = 1\n");
    client->queue(cmd::Terminate{});
    // Without the entry stop, the queued Terminate is taken by the running program and not by a
    // paused one.
    debugger->set_stop_on_entry(false);
    run();
    // The cases above look at the events; this checks the interpreter's own flag.
    EXPECT_TRUE(in().stop_requested());
}

}  // namespace
}  // namespace velto::core::test
