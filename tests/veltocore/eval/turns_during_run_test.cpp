// A helper taking turns all through a run (as the runtime tick of a window does): recursions on
// the frame stack, whole loop passes, cells at hand and handed-over results leave their compiled
// forms for each turn and take over again, and every program ends with the result it has without
// the helper. The helper reads the variables in its turns, so ThreadSanitizer sees both sides.
#include <atomic>
#include <thread>

#include "source_fixture.hpp"

namespace velto::core::test {
namespace {

struct TurnCase {
    const char* name;
    const char* source;
    const char* variable;
};

const TurnCase kTurnCases[] = {
    {"recursion",
     "FUNCTION FIB(N)\n  IF N < 2 THEN RETURN N\n  RETURN FIB(N - 1) + FIB(N - 2)\nEND FUNCTION\n"
     "T = 0\nFOR K = 1 TO 3\n  T = T + FIB(16)\nNEXT\n",
     "T"},
    {"loop passes",
     "DIM A(1000) AS INTEGER\nS = 0\nFOR I = 1 TO 20000\n  K = I MOD 1000\n  A(K) = A(K) + I\n"
     "  S = S + A(K) / 7\nNEXT\n",
     "S"},
    {"calls",
     "FUNCTION TWICE(N)\n  TWICE = N * 2\nEND FUNCTION\nW = 0\nFOR I = 1 TO 20000\n"
     "  W = W + TWICE(I)\nNEXT\n",
     "W"},
    {"jumps in a routine",
     "SUB COUNTDOWN(N)\n  C = N\nAGAIN:\n  C = C - 1\n  T = T + C\n  IF C > 0 THEN\n"
     "    GOTO AGAIN\n  END IF\nEND SUB\nT = 0\nFOR I = 1 TO 800\n  CALL COUNTDOWN(10)\nNEXT\n"
     "CALL COUNTDOWN(10000)\n",
     "T"},
    {"nested loops",
     "C = 0\nFOR I = 1 TO 200\n  FOR J = 1 TO 200\n    IF (I + J) MOD 3 = 0 THEN C = C + 1\n"
     "  NEXT J\nNEXT I\n",
     "C"},
};

class TurnsDuringRun : public SourceTest {
  protected:
    // The run with a helper that takes a turn every few microseconds until the run has ended.
    std::uint64_t run_beside_helper(const TurnCase& c) {
        TurnTaking& turns = in().shared().turns;
        turns.begin();
        std::shared_ptr<Interpreter> helper_context = in().fork_helper_context();
        std::atomic<bool> done{false};
        std::uint64_t taken = 0;
        std::thread helper([&] {
            const std::function<bool()> running = [&] { return !done.load(); };
            while (!done.load()) {
                if (TurnTaking::Held turn(turns, &running); turn) {
                    ++taken;
                    (void)helper_context->get_variable(c.variable);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
            // The run has finished: the last turn is free.
            TurnTaking::Held last(turns, nullptr);
            helper_context->registry().remove_thread_stack(VariableRegistry::current_thread_id());
            helper_context.reset();
        });
        // The helper waits for its first turn before the run starts, so it has one at least.
        while ((in().shared().unusual.load() & kUnusualTurnWanted) == 0) std::this_thread::yield();
        run(c.source);
        done = true;
        helper.join();
        return taken;
    }
};

TEST_F(TurnsDuringRun, EveryProgramEndsWithItsResultWhateverTheTurnsInterrupt) {
    for (const TurnCase& c : kTurnCases) {
        SCOPED_TRACE(c.name);
        interpreter.reset();
        run(c.source);
        ASSERT_TRUE(messages().empty()) << messages().front();
        const std::string alone = global(c.variable);

        interpreter.reset();
        const std::uint64_t taken = run_beside_helper(c);
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(global(c.variable), alone);
        EXPECT_GT(taken, 0u);
        EXPECT_EQ(in().shared().unusual.load() & kUnusualContexts, 0u);
    }
}

// Once the last BASIC thread, timer or event handler has gone, the next statement start makes
// the run a one-context run again, and its compiled forms store in place what those threads
// wrote under their locks; while one of them still lives, the run stays a many-context one.
TEST_F(TurnsDuringRun, TheRunIsOneContextAgainOnceTheOtherContextsHaveGone) {
    auto many = [&] { return (in().shared().unusual.load() & kUnusualContexts) != 0; };
    auto contexts_become = [&](std::uint32_t count) {
        for (int i = 0; i < 5000 && in().shared().other_contexts.load() != count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return in().shared().other_contexts.load() == count;
    };
    run_block(
        "HITS = 0\nRUNNING = 1\n"
        "SUB ONHIT\n  HITS = HITS + 1\nEND SUB\n"
        "SUB WORKER\n  DO\n    DELAY 1\n  LOOP WHILE RUNNING = 1\nEND SUB\n"
        "CALL EVENT ONHIT() AS \"hit\"\n"
        "CALL THREAD WORKER() AS \"worker\"\n"
        "EVENT \"hit\"\n");
    EXPECT_TRUE(many());
    // The handler has gone, the worker has not.
    ASSERT_TRUE(contexts_become(1));
    run_block("X = 1\n");
    EXPECT_TRUE(many());
    run_block("RUNNING = 0\n");
    ASSERT_TRUE(contexts_become(0));
    run_block("FOR I = 1 TO 1000\n  HITS = HITS + 1\nNEXT I\n");
    EXPECT_FALSE(many());
    EXPECT_EQ(global("HITS"), "1001");
    EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace velto::core::test
