// The end of a run: the player's threads hand back how they ended, and the final drain releases
// senders that wait on the host, joins a thread that ends in time and detaches one that does not.
#include "veltocore/start/run_shutdown.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "host_loop_rig.hpp"
#include "veltocore/start/player_threads.hpp"

namespace velto::core {
namespace {

using namespace std::chrono_literals;

TEST(PlayerThreads, FailuresAreCaughtAndBecomeTheOutcome) {
    struct Case {
        std::function<void()> body;
        // Empty when the body is expected to end normally; otherwise the exact error text that
        // join must hand back.
        std::optional<std::string> failure;
        std::string err;
    };
    // The last body throws an int, which has no what() to quote, so a fixed text stands in for the
    // reason.
    const std::vector<Case> cases{
        {[] {}, std::nullopt, ""},
        {[] { throw std::runtime_error("stack exhausted"); }, "stack exhausted",
         "[veltoplayer] The test thread failed: stack exhausted\n"},
        {[] { throw 42; }, "unknown failure",
         "[veltoplayer] The test thread failed: unknown failure\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        Result<PlayerThread> thread = PlayerThread::start("test", c.body);
        ASSERT_TRUE(thread.ok());
        while (!thread->finished()) std::this_thread::sleep_for(1ms);
        const Status outcome = thread->join();
        // Read after the join, since the failure line is written while the thread is ending.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(outcome.ok(), !c.failure);
        if (c.failure) {
            EXPECT_EQ(outcome.error(), *c.failure);
        }
    }
}

TEST(PlayerThreads, WhatTheBodyOwnsIsReleasedBeforeTheThreadCountsAsFinished) {
    auto owned = std::make_shared<int>(7);
    // The weak pointer does not keep the int alive. After the move below, the local pointer is
    // empty and only the thread's body owns it.
    std::weak_ptr<int> watch = owned;
    Result<PlayerThread> thread =
        PlayerThread::start("test", [owned = std::move(owned)] { (void)*owned; });
    ASSERT_TRUE(thread.ok());
    while (!thread->finished()) std::this_thread::sleep_for(1ms);
    // Checked before join, so the release cannot be the work of join: finished() may turn true
    // only once the body and its captures are gone.
    EXPECT_TRUE(watch.expired());
    (void)thread->join();
}

// Holds both ends of the run's channels. A test gives the interpreter ends to its thread, and
// finish drains the host ends.
struct DrainRig {
    RunChannels channels = RunChannels::create();

    // Returns true when the thread was joined within the limit and false when it was detached.
    bool finish(PlayerThread& thread, std::chrono::milliseconds limit) {
        return finish_interpreter_thread(channels.graphics.host, channels.audio.host,
                                         channels.system.host, thread, limit);
    }
};

TEST(RunShutdown, WaitingSendersAreReleasedAndTheThreadIsJoined) {
    DrainRig rig;
    std::atomic<bool> released{false};
    auto graphics = rig.channels.graphics.interpreter;
    auto system = rig.channels.system.interpreter;
    Result<PlayerThread> thread = PlayerThread::start("interpreter", [&, graphics, system] {
        // Fills the bounded graphics queue so that the last send blocks, then waits for replies.
        for (int i = 0; i < 9000; ++i) (void)graphics->send(gfxproto::Cls{});
        // Both requests must come back as errors. The second is sent only if the first failed, so
        // the flag stays false if either one gets a real reply.
        const bool failed = !graphics->send_blocking(gfxproto::BeginFrame{}).ok() &&
                            !system->send_blocking(system::Purchase{"gold"}).ok();
        released = failed;
    });
    ASSERT_TRUE(thread.ok());
    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(rig.finish(*thread, 2000ms));
    // Well under the 2000 ms limit, which shows that the drain woke the senders and did not just
    // wait for its time to run out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(released);
}

TEST(RunShutdown, AThreadThatDoesNotEndInTimeIsDetachedWithAMessage) {
    DrainRig rig;
    // Shared with the thread by value, because the detached thread still reads the flag after this
    // test's locals are gone.
    auto leave = std::make_shared<std::atomic<bool>>(false);
    Result<PlayerThread> thread = PlayerThread::start("interpreter", [leave] {
        while (!*leave) std::this_thread::sleep_for(1ms);
    });
    ASSERT_TRUE(thread.ok());
    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(rig.finish(*thread, 100ms));
    // The drain must use up the whole limit before it gives the thread up.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[veltoplayer] Interpreter thread didn't exit in time, detaching\n");
    // Once detached, the handle has no thread left to join, so the fact that one is still running
    // is kept outside it.
    EXPECT_FALSE(thread->valid());
    EXPECT_TRUE(detached_threads_exist());
    *leave = true;  // the detached thread ends on its own
}

// Closing the window ends the wait at once: the program is answered that the line was
// cancelled and the run ends without waiting out the drain's limit.
TEST(RunShutdown, AProgramWaitingForWindowInputIsReleasedWhenTheWindowCloses) {
    testing::LoopRig rig;
    testing::FakeGraphicsEngine& engine = rig.with_engine();
    auto answered = std::make_shared<std::atomic<int>>(0);  // 1 answered, -1 closed
    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    rig.run([&engine, answered](testing::ProgramEnds& ends) {
        // The program's thread is about to block in its request, so a second thread has to close
        // the window. It waits until the input has started, so that the close meets a pending
        // request.
        std::thread closer([&engine] {
            while (engine.executed_of<gfxproto::StartLineInput>().empty())
                std::this_thread::sleep_for(1ms);
            // The loop's thread uses the same fake engine, so the batch is added under its mutex.
            std::lock_guard lock(engine.mutex);
            engine.batches.push_back({gfxproto::event::WindowClosed{}});
        });
        Result<GfxEvent> reply = ends.graphics->send_blocking(gfxproto::StartLineInput{});
        // Destroying a std::thread that is still joinable ends the process, so it is joined before
        // the lambda returns.
        closer.join();
        *answered =
            reply && std::holds_alternative<gfxproto::event::LineInputCancelled>(*reply) ? 1 : -1;
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, kInterpreterExitLimit);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // A value of 0 would mean that the program never got past its request, and -1 that it got an
    // error or another event.
    EXPECT_EQ(*answered, 1);
}

}  // namespace
}  // namespace velto::core
