// The end of a run's procedure threads: threads that are still ending one after another are
// waited for past the timeout, while one that never ends is left behind after it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "veltocore/scheduling/procedure_threads.hpp"

namespace velto::core {
namespace {

using namespace std::chrono_literals;

TEST(ProcedureThreads, ThreadsStillEndingAreWaitedForPastTheTimeout) {
    ProcedureThreads threads;
    // Twelve threads ending 50 ms apart: 600 ms in all, each end well within the timeout.
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(threads.spawn([i] { std::this_thread::sleep_for(i * 50ms); }).ok());
    EXPECT_TRUE(threads.wait_all(400ms));
    EXPECT_EQ(threads.running(), 0u);
}

TEST(ProcedureThreads, AThreadThatMakesNoProgressIsLeftAfterTheTimeout) {
    ProcedureThreads threads;
    std::atomic<bool> release{false};
    ASSERT_TRUE(threads
                    .spawn([&release] {
                        while (!release.load()) std::this_thread::sleep_for(1ms);
                    })
                    .ok());
    ASSERT_TRUE(threads.spawn([] {}).ok());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(threads.wait_all(100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_EQ(threads.running(), 1u);
    // Let it end before `release` goes.
    release = true;
    EXPECT_TRUE(threads.wait_all(5s));
    EXPECT_TRUE(threads.spawn([] {}).error().find("ending") != std::string::npos);
}

}  // namespace
}  // namespace velto::core
