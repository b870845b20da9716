// What a paused thread answers to each command, and what its stop reports.
#include "debug_fixture.hpp"
#include "veltocore/debug/value_format.hpp"

namespace velto::core::test {
namespace {

namespace cmd = debug_command;
namespace event = debug_event;

constexpr std::string_view kProgram =
    "G$ = \"hi\"\n"      // 1
    "SUB INNER(P)\n"     // 2
    "  L = P * 2\n"      // 3
    "END SUB\n"          // 4
    "SUB OUTER\n"        // 5
    "  CALL INNER(5)\n"  // 6
    "END SUB\n"          // 7
    "CALL OUTER()\n";    // 8

// Comparing the texts instead of the events lets a failed comparison show readable lines.
std::vector<std::string> texts(const std::vector<DebugEvent>& events) {
    std::vector<std::string> out;
    for (const DebugEvent& e : events) out.push_back(debug_text(e));
    return out;
}

TEST_F(DebugRun, AStopReportsTheStatementsFileLineColumnAndUntrimmedSourceLine) {
    load(kProgram);
    debugger->set_stop_on_entry(false);
    ASSERT_TRUE(debugger->add_breakpoint("main.velto:3"));
    client->script({{cmd::Continue{}}});
    run();
    const std::vector<DebugEvent> events = client->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(debug_text(events.front()),
              debug_text(DebugEvent{
                  event::Stopped{file, "  L = P * 2", stop_reason::Breakpoint{}, 3, 3}}));
}

TEST_F(DebugRun, EveryQueryWhilePausedGetsItsAnswer) {
    load(kProgram);
    debugger->set_stop_on_entry(false);
    ASSERT_TRUE(debugger->add_breakpoint("3"));
    // One batch serves the single stop, so Continue has to come last. The order of the first four
    // commands matters too, because the list must show what the two sets and the remove left
    // behind.
    client->script({{
        cmd::SetBreakpoint{3, std::nullopt},
        cmd::SetBreakpoint{8, "main.velto"},
        cmd::RemoveBreakpoint{99, std::nullopt},
        cmd::ListBreakpoints{},
        cmd::Evaluate{"p"},
        cmd::Evaluate{"g$"},
        cmd::Evaluate{"nosuch"},
        cmd::FindVariable{"p"},
        cmd::Locals{},
        cmd::Globals{},
        cmd::AllVariables{},
        cmd::StackTrace{},
        cmd::Threads{},
        cmd::Pause{},
        cmd::Continue{},
    }});
    run();
    // run() executes the program on the calling thread, so this thread's id is the one the paused
    // program reports.
    const std::uint64_t self = VariableRegistry::current_thread_id();
    const std::string owner = "thread " + thread_id_text(self);
    const std::vector<DebugEvent> expected = {
        event::Stopped{file, "  L = P * 2", stop_reason::Breakpoint{}, 3, 3},
        event::BreakpointSet{std::nullopt, 3, false},
        event::BreakpointSet{"main.velto", 8, true},
        event::BreakpointRemoved{std::nullopt, 99},
        event::Breakpoints{{{std::nullopt, 3}, {"main.velto", 8}}},
        event::Evaluated{"P", "5", "FLOAT", true},
        event::Evaluated{"G$", "\"hi\"", "STRING", true},
        event::Evaluated{"NOSUCH", "0", "INTEGER", false},
        event::Variables{{{"P", "5", "FLOAT", owner}}},
        event::Variables{{{"P", "5", "FLOAT", "local"}}},
        event::Variables{{{"G$", "\"hi\"", "STRING", "global"}}},
        event::Variables{{{"G$", "\"hi\"", "STRING", "global"}, {"P", "5", "FLOAT", "scope 2"}}},
        event::StackTrace{{{"INNER", file, 3, 3}, {"OUTER", std::nullopt, 0, 0}}},
        event::Threads{{{thread_id_text(self), "current", 3, 1}}},
        event::Continued{},
    };
    EXPECT_EQ(texts(client->events()), texts(expected));
}

// Before any routine ran: the trace is the stopped statement as main, and the thread list holds
// the stopped thread although it has no local yet.
TEST_F(DebugRun, AtTheTopLevelTheTraceIsTheStoppedStatementAsMainAndTheThreadIsListed) {
    load(kProgram);
    client->script({{cmd::StackTrace{}, cmd::Threads{}, cmd::Continue{}}});
    run();
    const std::string self = thread_id_text(VariableRegistry::current_thread_id());
    const std::vector<DebugEvent> expected = {
        event::Stopped{file, "G$ = \"hi\"", stop_reason::Entry{}, 1, 1},
        event::StackTrace{{{"main", file, 1, 1}}},
        event::Threads{{{self, "current", 1, 0}}},
        event::Continued{},
    };
    EXPECT_EQ(texts(client->events()), texts(expected));
}

}  // namespace
}  // namespace velto::core::test
