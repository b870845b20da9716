// Turns between the program's thread and the other contexts: a waiter waits for a statement start
// or for the holder to be away, the wanted bit is up only while someone waits, a stopped waiter
// gives up, nested takes keep the turn, only the program's (and non-locking) turns are exclusive,
// and no two contexts touch shared plain data at the same time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "veltocore/scheduling/turn_taking.hpp"

namespace velto::core::test {
namespace {

using namespace std::chrono_literals;

struct Turns {
    UnusualFlag unusual{0};
    TurnTaking turns{unusual};
    [[nodiscard]] bool wanted() const { return (unusual.load() & kUnusualTurnWanted) != 0; }
};

// Waits (without a deadline a test asserts) until the condition holds.
template <typename Condition>
bool soon(Condition condition) {
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(TurnTaking, TheHelperWaitsForAStatementStartAndTheProgramForTheHelpersTurn) {
    Turns t;
    t.turns.begin();
    std::atomic<int> stage{0};
    std::thread helper([&] {
        ASSERT_TRUE(t.turns.take(nullptr));
        stage = 1;
        std::this_thread::sleep_for(20ms);
        stage = 2;
        t.turns.give_back();
    });
    // The helper asks and waits: the program still holds the turn.
    ASSERT_TRUE(soon([&] { return t.wanted(); }));
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(stage.load(), 0);
    // The next statement start gives it and returns only after the helper's turn.
    t.turns.give_if_wanted();
    EXPECT_EQ(stage.load(), 2);
    EXPECT_FALSE(t.wanted());
    helper.join();
    // Nothing wanted: a statement start goes straight on.
    t.turns.give_if_wanted();

    // A start from another thread (a tick started again from the tick's own routine) leaves the
    // turn with the program's thread.
    std::thread([&] { t.turns.begin(); }).join();
    std::thread second([&] {
        TurnTaking::Held turn(t.turns, nullptr);
        EXPECT_TRUE(turn);
    });
    ASSERT_TRUE(soon([&] { return t.wanted(); }));
    t.turns.give_if_wanted();
    second.join();
}

TEST(TurnTaking, AwayTheHelperTakesAtOnceAndComingBackWaitsForItsTurnToEnd) {
    Turns t;
    t.turns.begin();
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::thread helper;
    {
        TurnTaking::Away away(t.turns);
        helper = std::thread([&] {
            TurnTaking::Held turn(t.turns, nullptr);
            ASSERT_TRUE(turn);
            holding = true;
            while (!release) std::this_thread::sleep_for(1ms);
        });
        ASSERT_TRUE(soon([&] { return holding.load(); }));
        EXPECT_FALSE(t.wanted());
        release = true;
    }
    // Back only once the helper gave the turn back.
    helper.join();
    // Away on another thread leaves the program's turn alone: the helper still has to ask.
    std::thread other([&] {
        TurnTaking::Away away(t.turns);
        const std::function<bool()> once = [n = 0]() mutable { return n++ < 3; };
        EXPECT_FALSE(t.turns.take(&once));
    });
    other.join();
    EXPECT_FALSE(t.wanted());
}

TEST(TurnTaking, TheBudgetRestsWhileAContextThatRanLittleOfItsOwnIsAway) {
    // A budget of 100 statements; each context's own statements are those counted in its turns.
    std::atomic<std::uint64_t> counter{0};
    std::atomic<std::uint64_t> mark{0};
    UnusualFlag unusual{0};
    TurnTaking turns{unusual, {&counter, &mark, 100}};
    turns.begin();
    const auto reset = [&] {
        mark = counter.load();
        turns.note_budget_reset();
    };
    // Alone, the program's own count is the count since the mark.
    counter = 100;
    EXPECT_TRUE(turns.budget_rests());
    counter = 101;
    EXPECT_FALSE(turns.budget_rests());
    reset();
    // While the program is away having run nothing since its reset (a DELAY), a helper spinning
    // in its turn far past the budget goes on.
    std::atomic<bool> rests{false};
    const auto helper_spins = [&](std::uint64_t statements) {
        return std::thread([&, statements] {
            TurnTaking::Held turn(turns, nullptr);
            counter += statements;
            rests = turns.budget_rests();
        });
    };
    {
        TurnTaking::Away away(turns);
        std::thread helper = helper_spins(500);
        helper.join();
        EXPECT_TRUE(rests);
    }
    // Back, the helper's statements are none of the program's own: it has the budget to itself.
    counter += 100;
    EXPECT_TRUE(turns.budget_rests());
    counter += 1;
    EXPECT_FALSE(turns.budget_rests());
    // Away past a budget of its own, the program keeps no helper going; nor does a helper that
    // has given its turn back.
    {
        TurnTaking::Away away(turns);
        std::thread helper = helper_spins(500);
        helper.join();
        EXPECT_FALSE(rests);
    }
    counter += 200;
    EXPECT_FALSE(turns.budget_rests());
    // Handing the turn over counts as being away: the helper waits for the turn, the program
    // gives it at a statement start having run 30 of its own since its reset.
    reset();
    counter += 30;
    {
        std::thread helper = helper_spins(500);
        ASSERT_TRUE(soon([&] { return (unusual.load() & kUnusualTurnWanted) != 0; }));
        turns.give_if_wanted();
        helper.join();
        EXPECT_TRUE(rests);
    }
    // Its own count went on from 30: 70 more are its own too, the 71st is over.
    counter += 70;
    EXPECT_TRUE(turns.budget_rests());
    counter += 1;
    EXPECT_FALSE(turns.budget_rests());
    turns.finish();
}

TEST(TurnTaking, AStoppedHelperGivesUpAndAFinishedProgramLetsItTakeFreely) {
    Turns t;
    t.turns.begin();
    std::atomic<bool> running{true};
    const std::function<bool()> still = [&] { return running.load(); };
    std::thread helper([&] { EXPECT_FALSE(t.turns.take(&still)); });
    ASSERT_TRUE(soon([&] { return t.wanted(); }));
    running = false;
    helper.join();
    EXPECT_FALSE(t.wanted());
    t.turns.give_if_wanted();  // nobody waits any more

    t.turns.finish();
    std::thread after([&] {
        for (int i = 0; i < 3; ++i) {
            TurnTaking::Held turn(t.turns, nullptr);
            EXPECT_TRUE(turn);
        }
    });
    after.join();
}

// A plain counter that only the turn guards: any overlap would lose updates (and shows under
// ThreadSanitizer).
TEST(TurnTaking, TurnsKeepPlainDataToOneThreadAtATime) {
    Turns t;
    t.turns.begin();
    long counter = 0;
    constexpr int kHelperTurns = 200;
    std::atomic<bool> done{false};
    std::thread helper([&] {
        for (int i = 0; i < kHelperTurns; ++i) {
            TurnTaking::Held turn(t.turns, nullptr);
            for (int k = 0; k < 100; ++k) ++counter;
        }
        done = true;
    });
    long program = 0;
    while (!done) {
        t.turns.give_if_wanted();
        ++counter;
        ++program;
        if (program % 1000 == 0) {
            TurnTaking::Away away(t.turns);
            std::this_thread::yield();
        }
    }
    helper.join();
    t.turns.give_if_wanted();
    EXPECT_EQ(counter, program + kHelperTurns * 100);
}

// Any holder's wait lets another context in, and a holder that takes the turn again keeps it
// until its outermost give back.
TEST(TurnTaking, AnyHoldersWaitLetsOthersInAndNestedTakesKeepTheTurn) {
    Turns t;
    std::atomic<bool> second_had_it{false};
    std::thread first([&] {
        TurnTaking::Held outer(t.turns, nullptr);
        ASSERT_TRUE(outer);
        {
            TurnTaking::Held inner(t.turns, nullptr);
            EXPECT_TRUE(inner);
        }
        EXPECT_TRUE(t.turns.held_here());
        {
            TurnTaking::Away away(t.turns);
            EXPECT_FALSE(t.turns.held_here());
            std::thread second([&] {
                TurnTaking::Held turn(t.turns, nullptr, true);
                second_had_it = static_cast<bool>(turn);
            });
            second.join();
        }
        EXPECT_TRUE(t.turns.held_here());
    });
    first.join();
    EXPECT_TRUE(second_had_it.load());
    EXPECT_FALSE(t.turns.held_here());
    EXPECT_FALSE(t.wanted());
}

// The variables go unlocked only for a holder of an exclusive turn: the program's or a helper's,
// not a locking one's, and none once the run shares its variables with other threads.
TEST(TurnTaking, OnlyExclusiveTurnsLeaveTheVariableLocksUntaken) {
    enable_concurrency();
    Turns t;
    EXPECT_TRUE(variables_locked());
    t.turns.begin();
    EXPECT_TRUE(holds_exclusive_turn());
    EXPECT_FALSE(variables_locked());
    {
        TurnTaking::Away away(t.turns);
        EXPECT_FALSE(holds_exclusive_turn());
        std::thread([&] {
            TurnTaking::Held locking(t.turns, nullptr, true);
            EXPECT_TRUE(locking);
            EXPECT_TRUE(variables_locked());
        }).join();
        std::thread([&] {
            TurnTaking::Held helper(t.turns, nullptr);
            EXPECT_FALSE(variables_locked());
        }).join();
    }
    EXPECT_FALSE(variables_locked());
    t.turns.share_with_other_threads();
    EXPECT_TRUE(variables_locked());
    t.turns.finish();
    EXPECT_FALSE(t.turns.held_here());
    EXPECT_TRUE(variables_locked());
}

// The program and two other contexts (one locking) on one plain counter: each waiter gets turns
// while the program runs without waiting, and no update is lost.
TEST(TurnTaking, SeveralContextsKeepPlainDataToOneAtATime) {
    Turns t;
    t.turns.begin();
    long counter = 0;
    constexpr int kTurns = 100;
    std::atomic<int> done{0};
    auto context = [&](bool locking) {
        for (int i = 0; i < kTurns; ++i) {
            TurnTaking::Held turn(t.turns, nullptr, locking);
            for (int k = 0; k < 100; ++k) ++counter;
        }
        ++done;
    };
    std::thread a(context, false);
    std::thread b(context, true);
    long program = 0;
    while (done.load() < 2) {
        t.turns.give_if_wanted();
        ++counter;
        ++program;
    }
    a.join();
    b.join();
    t.turns.give_if_wanted();
    EXPECT_EQ(counter, program + 2 * kTurns * 100);
    t.turns.finish();
}

// Once the program is over, every holder locks and they share the turn (the run's end does not
// hand it from one context to the next), but not while one that takes no lock still holds it.
TEST(TurnTaking, AFinishedProgramsTurnIsSharedByHoldersThatAllLock) {
    enable_concurrency();
    Turns t;
    t.turns.begin();
    t.turns.finish();
    std::atomic<int> inside{0};
    std::vector<std::thread> ending;
    for (int i = 0; i < 4; ++i)
        ending.emplace_back([&, i] {
            TurnTaking::Held turn(t.turns, nullptr, i % 2 == 0);
            EXPECT_TRUE(turn);
            EXPECT_TRUE(variables_locked());
            ++inside;
            // Each stays until all four are in: they only get there side by side.
            EXPECT_TRUE(soon([&] { return inside.load() == 4; }));
        });
    for (std::thread& thread : ending) thread.join();
    EXPECT_FALSE(t.wanted());
}

TEST(TurnTaking, APlainHolderAtTheProgramsEndKeepsTheOthersOutUntilItGives) {
    Turns t;
    t.turns.begin();
    std::atomic<bool> holds{false};
    std::atomic<bool> release{false};
    std::atomic<int> taken{0};
    std::thread plain;
    {
        TurnTaking::Away away(t.turns);
        plain = std::thread([&] {
            TurnTaking::Held turn(t.turns, nullptr);
            holds = true;
            while (!release) std::this_thread::sleep_for(1ms);
            EXPECT_EQ(taken.load(), 0);
        });
        ASSERT_TRUE(soon([&] { return holds.load(); }));
        std::vector<std::thread> lockers;
        for (int i = 0; i < 3; ++i)
            lockers.emplace_back([&] {
                TurnTaking::Held turn(t.turns, nullptr, true);
                ++taken;
            });
        t.turns.finish();
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(taken.load(), 0);
        release = true;
        for (std::thread& thread : lockers) thread.join();
        EXPECT_EQ(taken.load(), 3);
    }
    plain.join();
}

// Hand-overs between the program's side and other contexts, each case one way they meet. The
// program works on a plain counter that only the turn guards, and so do the others while the
// program runs: an overlap loses updates (and shows under ThreadSanitizer), a context that never
// gets the turn leaves its work undone, and one that never gives it back hangs the case.
enum class ProgramSide {
    kNeverWaits,          // only meets statement starts until the yielding contexts are done
    kYields,              // goes away for a moment every few statements, as YIELD and DELAY do
    kEndsWhileWaitedFor,  // never gives the turn, and ends while the others wait for it
};

struct HandOverCase {
    const char* name;
    ProgramSide program;
    // One letter a context: 'y' takes the turn for one step, then sleeps a moment, 50 times
    // (DO / YIELD / LOOP); 'l' holds it and loops, meeting statement starts, until the program
    // has ended.
    const char* others;
};

const HandOverCase kHandOvers[] = {
    {"an idle thread beside a program that never waits", ProgramSide::kNeverWaits, "y"},
    {"three idle threads beside a program that never waits", ProgramSide::kNeverWaits, "yyy"},
    {"an idle and a looping thread beside a program that never waits", ProgramSide::kNeverWaits,
     "yl"},
    {"a looping thread beside a program that yields", ProgramSide::kYields, "l"},
    {"idle and looping threads beside a program that yields", ProgramSide::kYields, "yly"},
    {"idle threads waiting when the program ends", ProgramSide::kEndsWhileWaitedFor, "yyy"},
    {"looping threads waiting when the program ends", ProgramSide::kEndsWhileWaitedFor, "ll"},
};

TEST(TurnTaking, EveryHandOverLetsEachSideRunAndOneAtATime) {
    constexpr int kYieldTurns = 50;
    constexpr long kProgramSteps = 20000;
    for (const HandOverCase& c : kHandOvers) {
        SCOPED_TRACE(c.name);
        Turns t;
        t.turns.begin();
        long counter = 0;
        // Set by the program while it holds the turn, before it ends: later turns are the
        // shared turns of the end, which must leave the counter alone.
        bool ended = false;
        const std::string others = c.others;
        std::vector<long> counted(others.size(), 0);
        std::vector<int> turns_had(others.size(), 0);
        std::atomic<std::size_t> yielders_left{
            static_cast<std::size_t>(std::count(others.begin(), others.end(), 'y'))};
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < others.size(); ++i)
            threads.emplace_back([&, i] {
                const auto step = [&] {
                    ++turns_had[i];
                    if (ended) return;
                    ++counter;
                    ++counted[i];
                };
                if (others[i] == 'y') {
                    for (int n = 0; n < kYieldTurns; ++n) {
                        {
                            TurnTaking::Held turn(t.turns, nullptr);
                            ASSERT_TRUE(turn);
                            step();
                        }
                        std::this_thread::sleep_for(200us);
                    }
                    --yielders_left;
                    return;
                }
                TurnTaking::Held turn(t.turns, nullptr);
                ASSERT_TRUE(turn);
                for (;;) {
                    t.turns.give_if_wanted();
                    if (ended) break;
                    step();
                }
                ++turns_had[i];
            });
        long program = 0;
        switch (c.program) {
            case ProgramSide::kNeverWaits:
                while (yielders_left.load() > 0) {
                    t.turns.give_if_wanted();
                    ++counter;
                    ++program;
                }
                break;
            case ProgramSide::kYields:
                while (program < kProgramSteps || yielders_left.load() > 0) {
                    t.turns.give_if_wanted();
                    ++counter;
                    if (++program % 1000 == 0) {
                        TurnTaking::Away away(t.turns);
                        std::this_thread::sleep_for(200us);
                    }
                }
                break;
            case ProgramSide::kEndsWhileWaitedFor:
                EXPECT_TRUE(soon([&] { return t.wanted(); }));
                std::this_thread::sleep_for(5ms);  // the others have all come to wait
                ++counter;
                ++program;
                break;
        }
        ended = true;
        t.turns.finish();
        for (std::thread& thread : threads) thread.join();
        long others_counted = 0;
        for (std::size_t i = 0; i < others.size(); ++i) {
            others_counted += counted[i];
            if (others[i] == 'y')
                EXPECT_EQ(turns_had[i], kYieldTurns) << "context " << i;
            else
                EXPECT_GT(turns_had[i], 0) << "context " << i;
        }
        EXPECT_EQ(counter, program + others_counted);
        if (c.program != ProgramSide::kEndsWhileWaitedFor) EXPECT_GT(others_counted, 0);
        EXPECT_FALSE(t.wanted());
    }
}

}  // namespace
}  // namespace velto::core::test
