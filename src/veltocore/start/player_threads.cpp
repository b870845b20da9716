/*
 * Runs bodies on threads with a chosen stack size and turns their exceptions into a Status instead
 * of letting them end the process. Thread and handle share a result slot, so the thread can still
 * store its outcome after the handle is gone. join() hands that outcome back; detach() gives it up
 * and sets a process-wide flag that is never cleared, which finish_process() reads to decide how
 * the process ends.
 */
#include "veltocore/start/player_threads.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "veltobase/log.hpp"
#include "veltocore/scheduling/procedure_threads.hpp"

namespace velto::core {
namespace {

// A plain atomic with static storage has no destructor that could race a late thread.
std::atomic<bool> g_detached{false};

Status run_caught(std::string_view name, std::function<void()>& body) {
    try {
        body();
        return ok_status();
    } catch (const std::exception& error) {
        detail::report_thread_failure(name, error.what());
        return make_error(error.what());
    } catch (...) {
        detail::report_thread_failure(name, "unknown failure");
        return make_error("unknown failure");
    }
}

}  // namespace

namespace detail {

void report_thread_failure(std::string_view thread_name, std::string_view what) {
    std::string text = "[veltoplayer] The ";
    text.append(thread_name).append(" thread failed: ").append(what).append("\n");
    log::raw(text);
}

}  // namespace detail

void note_thread_left_running() {
    g_detached.store(true, std::memory_order_release);
}

bool detached_threads_exist() {
    return g_detached.load(std::memory_order_acquire);
}

int finish_process(int code) {
    // _Exit skips static destructors and need not flush stdio, so buffered output could be lost
    // without these two calls.
    std::fflush(stdout);
    std::fflush(stderr);
    if (detached_threads_exist()) std::_Exit(code);
    return code;
}

PlayerThread::PlayerThread(PlayerThread&& other) noexcept
    : thread_(other.thread_),
      joinable_(std::exchange(other.joinable_, false)),
      slot_(std::move(other.slot_)) {}

PlayerThread& PlayerThread::operator=(PlayerThread&& other) noexcept {
    if (this != &other) {
        // A thread still held here is let go, not joined, so assigning over it makes
        // finish_process() leave through _Exit.
        detach();
        thread_ = other.thread_;
        joinable_ = std::exchange(other.joinable_, false);
        slot_ = std::move(other.slot_);
    }
    return *this;
}

Result<PlayerThread> PlayerThread::start(std::string name, std::function<void()> body,
                                         std::size_t stack_bytes) {
    auto slot = std::make_shared<detail::ThreadResultSlot>();
    Result<pthread_t> thread =
        start_thread(stack_bytes, [slot, name = std::move(name), body = std::move(body)]() mutable {
            Status outcome = run_caught(name, body);
            try {
                // Destroys the body's captures before the thread counts as finished, so whoever
                // sees the flag finds them released.
                body = nullptr;
            } catch (...) {
                // A destructor that throws must not end the process from this thread either.
            }
            {
                std::lock_guard lock(slot->mutex);
                slot->outcome = std::move(outcome);
            }
            slot->finished.store(true, std::memory_order_release);
        });
    if (!thread) return std::move(thread).take_error();
    return PlayerThread(thread.value(), std::move(slot));
}

// Gives the outcome once: a second call, or one after detach(), returns ok even when the body
// failed.
Status PlayerThread::join() {
    if (!joinable_) return ok_status();
    pthread_join(thread_, nullptr);
    joinable_ = false;
    std::lock_guard lock(slot_->mutex);
    return slot_->outcome;
}

void PlayerThread::detach() {
    if (!joinable_) return;
    note_thread_left_running();
    pthread_detach(thread_);
    joinable_ = false;
}

}  // namespace velto::core
