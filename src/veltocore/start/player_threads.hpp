// The player's own threads (the interpreter thread, the splash interpreter thread, the video
// service thread) and how their end is handed back to the main thread. The failure that stopped a
// body, if any, lands in the thread's result slot; whether the thread has finished can be asked
// without blocking. A thread that is detached runs on until the process ends, so from
// then on the process must end with finish_process, never by returning from main.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"

namespace velto::core {

namespace detail {
struct ThreadResultSlot {
    std::atomic<bool> finished{false};
    std::mutex mutex;
    Status outcome;
};

// Reports a failure that ended a thread's body, the way the player's log shows it.
void report_thread_failure(std::string_view thread_name, std::string_view what);
}  // namespace detail

// True once any thread of the process has been detached or left running.
[[nodiscard]] bool detached_threads_exist();

// Records that a thread the player cannot wait for (a BASIC thread that did not end in time)
// runs on.
void note_thread_left_running();

// Ends the process with `code`. Once a thread was detached it may still touch process-wide state,
// so the process then ends with _Exit after flushing standard output and standard error instead
// of running static destructors under that thread's feet. Otherwise it returns `code` for main.
int finish_process(int code);

// The handle of one started thread. Destroying a handle that was neither joined nor detached
// detaches the thread.
class PlayerThread {
  public:
    PlayerThread() = default;
    PlayerThread(PlayerThread&& other) noexcept;
    PlayerThread& operator=(PlayerThread&& other) noexcept;
    PlayerThread(const PlayerThread&) = delete;
    PlayerThread& operator=(const PlayerThread&) = delete;
    ~PlayerThread() { detach(); }

    // Starts `body` on a new thread. Whatever the body lets out becomes the thread's outcome (a
    // failure) instead of ending the process; what the body owns is released before the thread
    // counts as finished. `name` names the thread in the failure report ("interpreter"); a
    // stack size of 0 is the system's default. Fails when the system refuses to create the
    // thread.
    static Result<PlayerThread> start(std::string name, std::function<void()> body,
                                      std::size_t stack_bytes = 0);

    [[nodiscard]] bool valid() const { return joinable_; }
    // Non-blocking: true once the body has returned or failed.
    [[nodiscard]] bool finished() const {
        return slot_ && slot_->finished.load(std::memory_order_acquire);
    }
    // Waits for the thread and gives its outcome: success, or the failure that stopped the body.
    Status join();
    // Lets the thread run on alone until the process ends.
    void detach();

  private:
    PlayerThread(pthread_t thread, std::shared_ptr<detail::ThreadResultSlot> slot)
        : thread_(thread), joinable_(true), slot_(std::move(slot)) {}

    pthread_t thread_{};
    bool joinable_ = false;
    std::shared_ptr<detail::ThreadResultSlot> slot_;
};

}  // namespace velto::core
