// The player's own threads (the interpreter thread, the splash interpreter thread, the video
// service thread) and how their end is handed back to the main thread. The failure that stopped a
// body, if any, lands in the thread's result slot; whether the thread has finished can be asked
// without blocking. A thread that is detached runs on until the process ends, so from
// then on the process must end with finish_process, never by returning from main.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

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

// True once any thread of the process has been detached.
[[nodiscard]] bool detached_threads_exist();

// Ends the process with `code`. Once a thread was detached it may still touch process-wide state,
// so the process then ends with _Exit after flushing standard output and standard error instead
// of running static destructors under that thread's feet. Otherwise it returns `code` for main.
int finish_process(int code);

// The handle of one started thread. Destroying a handle that was neither joined nor detached
// detaches the thread.
class PlayerThread {
  public:
    PlayerThread() = default;
    PlayerThread(PlayerThread&&) noexcept = default;
    PlayerThread& operator=(PlayerThread&& other) noexcept;
    PlayerThread(const PlayerThread&) = delete;
    PlayerThread& operator=(const PlayerThread&) = delete;
    ~PlayerThread() { detach(); }

    // Starts `body` on a new thread. Whatever the body lets out becomes the thread's outcome (a
    // failure) instead of ending the process; what the body owns is released before the thread
    // counts as finished. `name` names the thread in the failure report ("interpreter"). Fails
    // when the system refuses to create the thread.
    static Result<PlayerThread> start(std::string name, std::function<void()> body);

    [[nodiscard]] bool valid() const { return thread_.joinable(); }
    // Non-blocking: true once the body has returned or failed.
    [[nodiscard]] bool finished() const {
        return slot_ && slot_->finished.load(std::memory_order_acquire);
    }
    // Waits for the thread and gives its outcome: success, or the failure that stopped the body.
    Status join();
    // Lets the thread run on alone until the process ends.
    void detach();

  private:
    PlayerThread(std::thread thread, std::shared_ptr<detail::ThreadResultSlot> slot)
        : thread_(std::move(thread)), slot_(std::move(slot)) {}

    std::thread thread_;
    std::shared_ptr<detail::ThreadResultSlot> slot_;
};

}  // namespace velto::core
