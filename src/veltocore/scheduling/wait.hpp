// Time for the waiting statements and the procedure threads: the process-wide millisecond clock
// and sleeps that end early when the run stops, so that DELAY, timers and PAUSE never hold a
// thread the shutdown waits for.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace velto::core {

// Milliseconds since the first call in this process (a monotonic clock).
[[nodiscard]] double elapsed_ms();

// Wakes every sleeper of a run when something it may wait for changes (the stop flag, an ended
// flag, a thread's or timer's stop flag). Sleepers re-test their own condition.
//
// The host stores the run's stop flag without a notification, so one sleeper at a time (the
// watcher) re-tests its condition every kRecheckMs and wakes the others when it holds; the others
// sleep until their time is up or they are woken. A run may have thousands of sleeping threads:
// each waking on a timer of its own would keep the machine busy for nothing. Every sleeper's
// condition includes the run's stop flag.
class WakeSignal {
  public:
    // Call after changing the condition.
    void notify_all() {
        std::lock_guard lock(mutex_);
        notifications_.fetch_add(1, std::memory_order_relaxed);
        wake_all_locked();
    }
    // How often notify_all ran.
    [[nodiscard]] std::uint64_t notifications() const {
        return notifications_.load(std::memory_order_relaxed);
    }

    // Sleeps `ms` milliseconds or until `stopped()` holds; true when it does. A flag set
    // without a notification (the host stores the stop flag itself) is seen within kRecheckMs.
    // A call may also return early with false: callers loop on their deadline.
    template <typename Stopped>
    bool sleep_ms(double ms, Stopped&& stopped) {
        if (stopped()) return true;
        if (!(ms > 0)) return false;
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::microseconds(static_cast<std::int64_t>(
                                                 std::min(ms, kLongestSleepMs) * 1000.0));
        const auto recheck =
            std::chrono::microseconds(static_cast<std::int64_t>(kRecheckMs * 1000.0));
        Sleeper me;
        std::unique_lock lock(mutex_);
        enter(me);
        bool stop = false;
        for (;;) {
            if (stopped()) {
                stop = true;
                break;
            }
            const auto now = Clock::now();
            if (now >= deadline) break;
            me.wake.wait_until(lock,
                               watcher_ == &me ? std::min(deadline, now + recheck) : deadline);
        }
        // A stop seen by the watcher may have come without a notification: the others look too.
        if (stop && watcher_ == &me) wake_all_locked();
        leave(me);
        return stop;
    }

    static constexpr double kRecheckMs = 50.0;

  private:
    // Longer sleeps end early (callers loop on their deadline), so that the clock's sums stay
    // far from overflowing.
    static constexpr double kLongestSleepMs = 1e9;

    struct Sleeper {
        std::condition_variable wake;
        Sleeper* prev = nullptr;
        Sleeper* next = nullptr;
    };
    void enter(Sleeper& sleeper) {
        sleeper.next = first_;
        if (first_) first_->prev = &sleeper;
        first_ = &sleeper;
        if (!watcher_) watcher_ = &sleeper;
    }
    // The watcher's part goes to another sleeper, woken to take it up.
    void leave(Sleeper& sleeper) {
        if (sleeper.prev) sleeper.prev->next = sleeper.next;
        if (sleeper.next) sleeper.next->prev = sleeper.prev;
        if (first_ == &sleeper) first_ = sleeper.next;
        if (watcher_ == &sleeper) {
            watcher_ = first_;
            if (watcher_) watcher_->wake.notify_one();
        }
    }
    void wake_all_locked() {
        for (Sleeper* sleeper = first_; sleeper; sleeper = sleeper->next)
            sleeper->wake.notify_one();
    }

    std::mutex mutex_;
    Sleeper* first_ = nullptr;
    Sleeper* watcher_ = nullptr;
    std::atomic<std::uint64_t> notifications_{0};
};

}  // namespace velto::core
