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
class WakeSignal {
  public:
    // Call after changing the condition.
    void notify_all() {
        { std::lock_guard lock(mutex_); }
        notifications_.fetch_add(1, std::memory_order_relaxed);
        changed_.notify_all();
    }
    // How often notify_all ran.
    [[nodiscard]] std::uint64_t notifications() const {
        return notifications_.load(std::memory_order_relaxed);
    }

    // Sleeps `ms` milliseconds or until `stopped()` holds; true when it does. A flag set
    // without a notification (the host stores the stop flag itself) is seen within
    // kRecheckMs, so a call may also return early with false: callers loop on their deadline.
    template <typename Stopped>
    bool sleep_ms(double ms, Stopped&& stopped) {
        if (stopped()) return true;
        if (!(ms > 0)) return false;
        const auto duration =
            std::chrono::microseconds(static_cast<std::int64_t>(std::min(ms, kRecheckMs) * 1000.0));
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, duration, stopped);
    }

    static constexpr double kRecheckMs = 50.0;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<std::uint64_t> notifications_{0};
};

}  // namespace velto::core
