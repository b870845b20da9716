// Contexts taking turns at the run's variables: the program's thread keeps its compiled forms and
// in-place stores while BASIC threads, timers and event handlers live, every statement of one
// context runs whole before another context's, every context makes progress, and the results
// are those of the same work done by one context.
#include <atomic>
#include <thread>

#include "source_fixture.hpp"

namespace velto::core::test {
namespace {

using namespace std::chrono_literals;

struct SharedWork {
    const char* name;
    const char* source;
    const char* variable;
    const char* expected;
};

// Each program adds to a global from several contexts at once (each in compiled FOR bodies,
// WHILE bodies, GOTO loops and recursions), each addition one statement without a call in it
// (a routine's statements may give the turn midway); an update lost between two contexts would
// show in the total.
const SharedWork kSharedWork[] = {
    {"a thread and a FOR body",
     "SUB ADDER\n  FOR J = 1 TO 20000\n    TOTAL = TOTAL + 1\n  NEXT J\n  DONE = 1\nEND SUB\n"
     "TOTAL = 0\nDONE = 0\nCALL THREAD ADDER() AS \"adder\"\n"
     "FOR I = 1 TO 20000\n  TOTAL = TOTAL + 1\nNEXT I\n"
     "WHILE DONE = 0\n  DELAY 1\nWEND\n",
     "TOTAL", "40000"},
    {"a thread and a SUB's GOTO loop",
     "SUB ADDER\n  FOR J = 1 TO 20000\n    TOTAL = TOTAL + 1\n  NEXT J\n  DONE = 1\nEND SUB\n"
     "SUB COUNTUP(N)\n  K = 0\nAGAIN:\n  K = K + 1\n  TOTAL = TOTAL + 1\n"
     "  IF K < N THEN GOTO AGAIN\nEND SUB\n"
     "TOTAL = 0\nDONE = 0\nCALL THREAD ADDER() AS \"adder\"\n"
     "FOR I = 1 TO 40\n  CALL COUNTUP(500)\n  DELAY 0\nNEXT I\n"
     "WHILE DONE = 0\n  DELAY 1\nWEND\n",
     "TOTAL", "40000"},
    {"a timer and a WHILE body",
     "SUB TICK\n  TOTAL = TOTAL + 100000\nEND SUB\n"
     "TOTAL = 0\nCALL TIMER TICK() EVERY 1 MILLISECONDS AS \"tick\"\n"
     "N = 0\nWHILE N < 30000\n  N = N + 1\n  TOTAL = TOTAL + 1\n  IF N MOD 3000 = 0 THEN DELAY 1\n"
     "WEND\nW = 0\nWHILE TOTAL < 500000 AND W < 5000\n  W = W + 1\n  DELAY 1\nWEND\n"
     "STOP TIMER \"tick\"\nDELAY 20\nTOTAL = TOTAL MOD 100000\n",
     "TOTAL", "30000"},
    {"event handlers and a recursion",
     "FUNCTION FIB(N)\n  IF N < 2 THEN RETURN N\n  RETURN FIB(N - 1) + FIB(N - 2)\nEND FUNCTION\n"
     "SUB ONHIT\n  TOTAL = TOTAL + 1000\nEND SUB\n"
     "CALL EVENT ONHIT() AS \"hit\"\nTOTAL = 0\n"
     "FOR K = 1 TO 10\n  EVENT \"hit\"\n  F = FIB(12)\n  TOTAL = TOTAL + F\nNEXT K\n"
     "W = 0\nWHILE TOTAL < 11440 AND W < 5000\n  W = W + 1\n  DELAY 1\nWEND\n",
     "TOTAL", "11440"},
    // The loop's waits let the timer run between its passes: it adds to the global and puts a
    // new array in the place of the one the passes write into, which they find again.
    {"a timer between the passes of a FOR body that waits",
     "DIM A(10) AS INTEGER\nSUB TICK\n  TOTAL = TOTAL + 100000\n  TICKS = TICKS + 1\n"
     "  DIM A(10) AS INTEGER\nEND SUB\n"
     "TOTAL = 0\nTICKS = 0\nCALL TIMER TICK() EVERY 1 MILLISECONDS AS \"tick\"\n"
     "FOR I = 1 TO 30000\n  A(I MOD 10) = A(I MOD 10) + 1\n  TOTAL = TOTAL + 1\n"
     "  IF I MOD 300 = 0 THEN DELAY 1\nNEXT I\nSTOP TIMER \"tick\"\nDELAY 20\n"
     "RESULT = TOTAL - TICKS * 100000\n",
     "RESULT", "30000"},
    {"an idle thread beside array cells and texts",
     "SUB IDLE\n  DO\n    YIELD\n  LOOP\nEND SUB\nCALL THREAD IDLE() AS \"idle\"\n"
     "DIM A(100) AS INTEGER\nS$ = \"\"\nFOR I = 1 TO 30000\n  A(I MOD 100) = A(I MOD 100) + I\n"
     "  IF I MOD 1000 = 0 THEN S$ = S$ + \"x\"\nNEXT I\nTOTAL = A(0) + A(1) + LEN(S$)\n",
     "TOTAL", "9000330"},
};

class ContextTurns : public SourceTest {};

TEST_F(ContextTurns, SharedGlobalsEndWithEveryContextsWork) {
    for (const SharedWork& c : kSharedWork) {
        SCOPED_TRACE(c.name);
        interpreter.reset();
        run(c.source);
        for (const std::string& message : messages()) ADD_FAILURE() << message;
        EXPECT_EQ(global(c.variable), c.expected);
        EXPECT_EQ(in().schedule().procedures.running(), 0u);
    }
}

// While an idle BASIC thread lives, the run's mode word stays down for the program's thread
// (its compiled forms stay on), and it is the only context that holds an exclusive turn.
TEST_F(ContextTurns, AnIdleThreadLeavesTheModeWordDown) {
    programs.push_back(
        parse_program("SUB IDLE\n  DO\n    YIELD\n  LOOP\nEND SUB\nCALL THREAD IDLE() AS \"idle\"\n"
                      "DO\n  N = N + 1\n  IF N MOD 10000 = 0 THEN DELAY 1\nLOOP\n"));
    in();
    auto started = ProgramThread::start(programs.back(), interpreter);
    ASSERT_TRUE(started.ok()) << started.error();
    std::unique_ptr<ProgramThread> run = std::move(*started);
    for (int i = 0; i < 5000 && in().shared().other_contexts.load() == 0; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(in().shared().other_contexts.load(), 1u);
    std::uint32_t seen = 0;
    for (int i = 0; i < 100; ++i) {
        seen |= in().shared().unusual.load() & (kUnusualRaised | kUnusualContexts);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(in().shared().other_contexts.load(), 1u);
    run->request_stop();
    ASSERT_TRUE(run->join_for(5s));
    EXPECT_TRUE(messages().empty());
}

// A stopped BASIC thread keeps the contexts bit up only until it has gone: the program's
// compiled forms come back while another thread lives on. The stopped thread spins in a
// compiled loop that only the bit ends while no other context wants the turn (the program
// sleeps, the worker only wakes to sleep again).
TEST_F(ContextTurns, AStoppedThreadKeepsTheContextsBitUpOnlyUntilItHasGone) {
    programs.push_back(parse_program(
        "SUB WORKER\n  DO\n    DELAY 1\n  LOOP\nEND SUB\n"
        "SUB SPIN\n  FOR I = 1 TO 1000000 * 1000000\n    S = S + 1\n  NEXT I\nEND SUB\n"
        "CALL THREAD WORKER() AS \"worker\"\nCALL THREAD SPIN() AS \"spin\"\n"
        "DELAY 20\nSTOP THREAD \"spin\"\nDELAY 2000\n"
        "DO\n  N = N + 1\n  IF N MOD 10000 = 0 THEN DELAY 1\nLOOP\n"));
    in();
    auto started = ProgramThread::start(programs.back(), interpreter);
    ASSERT_TRUE(started.ok()) << started.error();
    std::unique_ptr<ProgramThread> run = std::move(*started);
    const auto contexts_become = [&](std::uint32_t count) {
        for (int i = 0; i < 5000 && in().shared().other_contexts.load() != count; ++i)
            std::this_thread::sleep_for(1ms);
        return in().shared().other_contexts.load() == count;
    };
    const auto bit_up = [&] { return (in().shared().unusual.load() & kUnusualContexts) != 0; };
    ASSERT_TRUE(contexts_become(2));
    const auto stopped_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(contexts_become(1));
    // Within the program's DELAY: the stop ended the loop, not the program's return for a turn.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 1500ms);
    for (int i = 0; i < 2000 && bit_up(); ++i) std::this_thread::sleep_for(1ms);
    bool seen = false;
    for (int i = 0; i < 50; ++i) {
        seen = seen || bit_up();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(seen);
    EXPECT_EQ(in().shared().other_contexts.load(), 1u);
    run->request_stop();
    ASSERT_TRUE(run->join_for(5s));
    EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace velto::core::test
