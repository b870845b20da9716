// A read-write lock that the thread holding it for writing may take again, in either mode. The
// runtime tick holds the pattern tables for its whole pass while BASIC code runs on its thread
// (WHEN expressions, SYNC event handlers, render routines); when that code asks for the same
// tables, it gets them at once instead of waiting for itself. Any other thread waits as usual.
#pragma once

#include <atomic>
#include <cstddef>
#include <shared_mutex>
#include <thread>

namespace velto::core {

class ReentrantSharedMutex {
  public:
    void lock() {
        if (held_here()) {
            ++depth_;
            return;
        }
        mutex_.lock();
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        depth_ = 1;
    }
    void unlock() {
        if (--depth_ > 0) return;
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        mutex_.unlock();
    }
    // Inside the writer's own hold a read counts as one more level of that hold.
    void lock_shared() {
        if (held_here()) {
            ++depth_;
            return;
        }
        mutex_.lock_shared();
    }
    void unlock_shared() {
        if (held_here()) {
            unlock();
            return;
        }
        mutex_.unlock_shared();
    }
    // Whether the calling thread holds it for writing.
    [[nodiscard]] bool held_here() const {
        return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

  private:
    std::shared_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    std::size_t depth_ = 0;  // only the owner touches it
};

}  // namespace velto::core
