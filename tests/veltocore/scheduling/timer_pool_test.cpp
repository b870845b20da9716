// The timer pool on plain tasks: many timers on a few workers, each timer served in its turn;
// the next deadline after a long run; a run that waits holding up no other; stopped timers
// ending before their deadline; closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "veltocore/scheduling/timer_pool.hpp"
#include "veltocore/scheduling/wait.hpp"
#include "veltocore/scheduling/wait_observer.hpp"

namespace velto::core {
namespace {

using namespace std::chrono_literals;

// Workers on detached threads; the pool outlives them through their share of it.
std::shared_ptr<TimerPool> make_pool(std::size_t max_running) {
    return std::make_shared<TimerPool>(
        [](std::function<void()> body) {
            std::thread(std::move(body)).detach();
            return ok_status();
        },
        max_running);
}

// Waits (at most five seconds) until the condition holds.
template <typename Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 5000 && !condition(); ++i) std::this_thread::sleep_for(1ms);
    return condition();
}

struct Counted {
    std::atomic<int> runs{0};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
};

TimerTask counting(Counted& counted, double period_ms, std::function<void()> extra = {}) {
    TimerTask task;
    task.period_ms = period_ms;
    task.stopped = [&counted] { return counted.stop.load(); };
    task.run = [&counted, extra] {
        if (extra) extra();
        ++counted.runs;
    };
    task.done = [&counted] { ++counted.done; };
    return task;
}

void close_and_wait(TimerPool& pool) {
    pool.close();
    EXPECT_TRUE(eventually([&] { return pool.workers() == 0; }));
}

TEST(TimerPool, ManyTimersTakeTurnsOnAFewWorkers) {
    auto pool = make_pool(2);
    std::vector<std::unique_ptr<Counted>> timers;
    for (int i = 0; i < 50; ++i) {
        timers.push_back(std::make_unique<Counted>());
        ASSERT_TRUE(pool->start(counting(*timers.back(), 1)).ok());
    }
    std::size_t most_workers = 0;
    const auto until = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < until) {
        most_workers = std::max(most_workers, pool->workers());
        std::this_thread::sleep_for(1ms);
    }
    // At most as many as may run, and one idle for a moment as a run ends.
    EXPECT_LE(most_workers, 3u);
    // Earliest deadline first: every timer has had its turns.
    for (const auto& timer : timers) EXPECT_GE(timer->runs.load(), 5);
    EXPECT_EQ(pool->timers(), 50u);
    close_and_wait(*pool);
    for (const auto& timer : timers) EXPECT_EQ(timer->done.load(), 1);
    EXPECT_EQ(pool->timers(), 0u);
}

TEST(TimerPool, TheNextDeadlineIsAPeriodAfterALongRun) {
    auto pool = make_pool(2);
    Counted counted;
    std::vector<double> starts, ends;
    std::mutex times;
    TimerTask task = counting(counted, 20, [&] {
        const double start = elapsed_ms();
        std::this_thread::sleep_for(40ms);
        std::lock_guard lock(times);
        starts.push_back(start);
        ends.push_back(elapsed_ms());
    });
    ASSERT_TRUE(pool->start(std::move(task)).ok());
    ASSERT_TRUE(eventually([&] { return counted.runs.load() >= 4; }));
    close_and_wait(*pool);
    std::lock_guard lock(times);
    // Missed periods are not made up: never two runs back to back.
    for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - ends[i - 1], 19.0);
}

TEST(TimerPool, ARunThatWaitsHoldsUpNoOtherTimer) {
    auto pool = make_pool(1);
    Counted sleeper, counter;
    ASSERT_TRUE(pool->start(counting(sleeper, 1,
                                     [] {
                                         AnnouncedWait wait;
                                         std::this_thread::sleep_for(100ms);
                                     }))
                    .ok());
    ASSERT_TRUE(pool->start(counting(counter, 1)).ok());
    // The only worker that may run sleeps in the first timer most of the time; another takes
    // over meanwhile.
    EXPECT_TRUE(eventually([&] { return counter.runs.load() >= 50; }));
    close_and_wait(*pool);
}

TEST(TimerPool, AStoppedTimerEndsWithoutWaitingForItsDeadline) {
    auto pool = make_pool(2);
    Counted far, once;
    ASSERT_TRUE(pool->start(counting(far, 1e9)).ok());
    TimerTask one_shot = counting(once, 5);
    one_shot.repeat = false;
    ASSERT_TRUE(pool->start(std::move(one_shot)).ok());
    EXPECT_TRUE(eventually([&] { return once.done.load() == 1; }));
    EXPECT_EQ(once.runs.load(), 1);
    far.stop = true;
    EXPECT_TRUE(eventually([&] { return far.done.load() == 1; }));
    EXPECT_EQ(far.runs.load(), 0);
    EXPECT_EQ(pool->timers(), 0u);
    close_and_wait(*pool);
    // Closed, the pool takes no more timers.
    Counted late;
    EXPECT_FALSE(pool->start(counting(late, 1)).ok());
}

}  // namespace
}  // namespace velto::core
