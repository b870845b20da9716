// The statement budget of a run with several contexts: a thread that spins while another context
// waits is not ended however fast it runs; a run whose contexts all spin is, and so is the program
// spinning beside a thread that sleeps; a context that spins alone meets the budget at its exact
// statement.
#include "../eval/source_fixture.hpp"

namespace velto::core::test {
namespace {

class BudgetAcrossContexts : public SourceTest {};

constexpr const char* kBudgetMessage =
    "Program executed too many statements without yielding (100000 stmts since last yield)";

struct BudgetCase {
    const char* what;
    std::string source;
    bool ended;                  // by the budget
    const char* name = nullptr;  // a variable to look at after the run
    std::int64_t value = 0;
};

TEST_F(BudgetAcrossContexts, OnlyARunThatNeverWaitsAnywhereRunsOutOfIt) {
    // Each spinning thread counts far past the budget without a wait of its own.
    const std::string spin =
        "SUB SPIN\n  FOR I = 1 TO 350000\n    X = X + 1\n  NEXT\n  DONE = 1\nEND SUB\n"
        "X = 0\nDONE = 0\n";
    const std::string forever = "SUB FOREVER\n  DO\n    X = X + 1\n  LOOP\nEND SUB\nX = 0\n";
    const std::string both_spin = "WHILE X = 0\n  DELAY 1\nWEND\nY = 0\nDO\n  Y = Y + 1\nLOOP\n";
    const BudgetCase cases[] = {
        {"the program waits in short DELAYs",
         spin + "CALL THREAD SPIN() AS \"spin\"\nWHILE DONE = 0\n  DELAY 1\nWEND\n", false, "X",
         350000},
        {"the program waits in YIELDs",
         spin + "CALL THREAD SPIN() AS \"spin\"\nDO\n  YIELD\n"
                "LOOP UNTIL DONE = 1\n",
         false, "X", 350000},
        // The program hands the turn over in the middle of its work (its slice ends) as often
        // as it waits, and counts statements of its own meanwhile.
        {"the program works a little and yields each frame",
         spin + "CALL THREAD SPIN() AS \"spin\"\nY = 0\nWHILE DONE = 0\n"
                "  FOR K = 1 TO 2000\n    Y = Y + 1\n  NEXT\n  YIELD\nWEND\n",
         false, "X", 350000},
        {"a timer spins while the program waits",
         "SUB TICK\n  FOR I = 1 TO 250000\n    X = X + 1\n  NEXT\n  DONE = 1\nEND SUB\n"
         "X = 0\nDONE = 0\nCALL TIMER TICK() AFTER 1 MILLISECONDS AS \"once\"\n"
         "WHILE DONE = 0\n  DELAY 1\nWEND\n",
         false, "X", 250000},
        // Nobody waits: the threads and the program spin side by side, once the threads have
        // started.
        {"the thread and the program both spin",
         forever + "CALL THREAD FOREVER() AS \"spin\"\n" + both_spin, true},
        {"two threads spin while the program spins",
         forever + "CALL THREAD FOREVER() AS \"a\"\nCALL THREAD FOREVER() AS \"b\"\n" + both_spin,
         true},
        // A thread's sleep excuses no program that never waits: the program spinning beside it
        // is the run that never gives the processor back.
        {"the program spins while its thread sleeps",
         "SUB NAP\n  N = 1\n  DELAY 60000\nEND SUB\nN = 0\nCALL THREAD NAP() AS \"nap\"\n"
         "WHILE N = 0\n  DELAY 1\nWEND\nY = 0\nDO\n  Y = Y + 1\nLOOP\n",
         true, "Y", 99997},
        // Alone again once the thread is over: the exact statement, as in a run of one context.
        {"the program spins after its thread has ended",
         "SUB QUICK\n  Q = 1\nEND SUB\nQ = 0\nCALL THREAD QUICK() AS \"quick\"\n"
         "WHILE Q = 0\n  DELAY 1\nWEND\nDELAY 5\nY = 0\nDO\n  Y = Y + 1\nLOOP\n",
         true, "Y", 99997},
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.what);
        sink = std::make_shared<RecordingSystemSink>();
        interpreter.reset();
        run(c.source);
        if (c.ended) {
            ASSERT_EQ(messages().size(), 1u);
            if (c.name) {
                EXPECT_EQ(messages()[0], kBudgetMessage);
            }
        } else {
            EXPECT_TRUE(messages().empty());
        }
        if (c.name) {
            EXPECT_EQ(in().get_variable(c.name).to_i64(), c.value);
        }
    }
}

}  // namespace
}  // namespace velto::core::test
