#include "veltocore/start/player_threads.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "veltobase/log.hpp"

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

bool detached_threads_exist() {
    return g_detached.load(std::memory_order_acquire);
}

int finish_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (detached_threads_exist()) std::_Exit(code);
    return code;
}

PlayerThread& PlayerThread::operator=(PlayerThread&& other) noexcept {
    if (this != &other) {
        detach();
        thread_ = std::move(other.thread_);
        slot_ = std::move(other.slot_);
    }
    return *this;
}

Result<PlayerThread> PlayerThread::start(std::string name, std::function<void()> body) {
    auto slot = std::make_shared<detail::ThreadResultSlot>();
    try {
        std::thread thread([slot, name = std::move(name), body = std::move(body)]() mutable {
            Status outcome = run_caught(name, body);
            try {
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
        return PlayerThread(std::move(thread), std::move(slot));
    } catch (const std::system_error& error) {
        return make_error(error.what());
    }
}

Status PlayerThread::join() {
    if (!thread_.joinable()) return ok_status();
    thread_.join();
    std::lock_guard lock(slot_->mutex);
    return slot_->outcome;
}

void PlayerThread::detach() {
    if (!thread_.joinable()) return;
    g_detached.store(true, std::memory_order_release);
    thread_.detach();
}

}  // namespace velto::core
