// The run's sleepers: a stop stored without a notification reaches every sleeper through the one
// that watches, also after the watcher's own sleep has ended; a notification wakes them all; a
// sleep that nothing ends lasts its time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "veltocore/scheduling/wait.hpp"

namespace velto::core::test {
namespace {

using Clock = std::chrono::steady_clock;

struct Sleepers {
    WakeSignal wake;
    std::atomic<bool> stop{false};
    std::atomic<int> stopped{0};
    std::vector<std::thread> threads;

    void start(int n, double ms) {
        for (int i = 0; i < n; ++i)
            threads.emplace_back([this, ms] {
                if (wake.sleep_ms(ms, [this] { return stop.load(); })) ++stopped;
            });
    }
    // Ends what is left (a sleeper the stop did not reach) and waits for every sleeper.
    void join() {
        wake.notify_all();
        for (std::thread& thread : threads) thread.join();
        threads.clear();
    }
};

// Waits until the condition holds, for at most `limit`; how long it took.
template <typename Condition>
Clock::duration time_until(Condition condition, std::chrono::seconds limit) {
    const auto start = Clock::now();
    while (!condition() && Clock::now() - start < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Clock::now() - start;
}

TEST(WakeSignal, AStopWithoutNotificationReachesEverySleeper) {
    Sleepers s;
    s.start(200, 60'000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s.stop = true;  // as the host stores it: no notification
    const auto took = time_until([&] { return s.stopped.load() == 200; }, std::chrono::seconds(10));
    s.join();
    EXPECT_EQ(s.stopped.load(), 200);
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(WakeSignal, TheWatchersPartPassesOnWhenItsSleepEnds) {
    Sleepers s;
    // The first sleeper watches and wakes after 30 ms; the long one must take up the watching.
    std::thread first([&] { EXPECT_FALSE(s.wake.sleep_ms(30, [&] { return s.stop.load(); })); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    s.start(1, 60'000);
    first.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.stop = true;
    const auto took = time_until([&] { return s.stopped.load() == 1; }, std::chrono::seconds(10));
    s.join();
    EXPECT_EQ(s.stopped.load(), 1);
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(WakeSignal, ANotificationWakesEverySleeperAndAnUnendedSleepLastsItsTime) {
    Sleepers s;
    s.start(50, 60'000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.stop = true;
    s.wake.notify_all();
    EXPECT_LT(time_until([&] { return s.stopped.load() == 50; }, std::chrono::seconds(10)),
              std::chrono::seconds(5));
    s.join();
    EXPECT_EQ(s.stopped.load(), 50);
    EXPECT_GE(s.wake.notifications(), 1u);

    WakeSignal quiet;
    const auto start = Clock::now();
    EXPECT_FALSE(quiet.sleep_ms(120, [] { return false; }));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(120));
}

}  // namespace
}  // namespace velto::core::test
