// A breakpoint in a CALL THREAD worker: the worker stops while the main program runs on, and
// the queries sent meanwhile are answered by the stopped worker. Run under ThreadSanitizer with
// the tsan preset.
#include "debug_fixture.hpp"
#include "veltocore/debug/value_format.hpp"

namespace velto::core::test {
namespace {

namespace cmd = debug_command;
namespace event = debug_event;

constexpr std::string_view kProgram =
    "DONE = 0\n"                        // 1
    "W = 0\n"                           // 2
    "SUB WORKER(K)\n"                   // 3
    "  W = K\n"                         // 4
    "  DONE = 1\n"                      // 5
    "END SUB\n"                         // 6
    "CALL THREAD WORKER(7) AS \"w\"\n"  // 7
    "DO\n"                              // 8
    "  M = M + 1\n"                     // 9
    "  YIELD\n"                         // 10
    "LOOP UNTIL DONE = 1\n";            // 11

// Passed to wait_for() as the test for the kind of event awaited.
template <typename Event>
bool is(const DebugEvent& e) {
    return std::holds_alternative<Event>(e);
}

TEST_F(DebugRun, AWorkerStopsAtItsBreakpointWhileTheMainProgramRunsAndAnswersQueries) {
    load(kProgram);
    debugger->set_stop_on_entry(false);
    ASSERT_TRUE(debugger->add_breakpoint("4"));
    in();
    // The program gets a thread of its own so that this one can watch it and send commands while
    // the worker is stopped.
    auto started = ProgramThread::start(program, interpreter);
    ASSERT_TRUE(started.ok()) << started.error();
    std::unique_ptr<ProgramThread> thread = std::move(*started);

    // The result is an index into the client's events, used below as the base for finding the
    // answers.
    const std::optional<std::size_t> stop = client->wait_for(is<event::Stopped>);
    ASSERT_TRUE(stop);
    EXPECT_EQ(summary(client->events()[*stop]), "stop breakpoint 4:3");

    // The main loop goes on counting while the worker waits.
    const std::int64_t before = in().registry().lookup_for_debugger("M").to_i64();
    // Polls for at most 2000 waits of 5 ms, about 10 seconds, and leaves the verdict to the check
    // after it. Three more counts show that the loop keeps going and didn't just finish a pass.
    for (int i = 0; i < 2000 && in().registry().lookup_for_debugger("M").to_i64() < before + 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(in().registry().lookup_for_debugger("M").to_i64(), before + 3);
    EXPECT_EQ(global("W"), "0");

    client->queue(cmd::Locals{});
    client->queue(cmd::StackTrace{});
    client->queue(cmd::Threads{});
    // Threads was queued last, so its answer means that the other two have arrived as well.
    const std::optional<std::size_t> threads = client->wait_for(is<event::Threads>, *stop);
    ASSERT_TRUE(threads);
    // A copy to work on: listed, below, refers into it.
    const std::vector<DebugEvent> events = client->events();
    // The stop and its three answers, with nothing after them: a stop at index 0 makes 4 events.
    ASSERT_EQ(events.size(), *stop + 4);
    EXPECT_EQ(debug_text(events[*stop + 1]),
              debug_text(DebugEvent{event::Variables{{{"K", "7", "FLOAT", "local"}}}}));
    EXPECT_EQ(debug_text(events[*stop + 2]),
              debug_text(DebugEvent{event::StackTrace{{{"WORKER", file, 4, 3}}}}));
    const auto& listed = std::get<event::Threads>(events[*stop + 3]).threads;
    ASSERT_GE(listed.size(), 2u);
    std::size_t current = 0;
    // Only the thread that answers may be marked as current.
    for (const ThreadRecord& record : listed) current += record.name == "current" ? 1 : 0;
    EXPECT_EQ(current, 1u);

    client->queue(cmd::Continue{});
    // The time limit turns a worker that never resumes into a failure instead of a hang.
    EXPECT_TRUE(thread->join_for(std::chrono::seconds(20)));
    EXPECT_EQ(global("W"), "7");
    EXPECT_TRUE(sink->reports().empty());
}

}  // namespace
}  // namespace velto::core::test
