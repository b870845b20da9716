// The programmatic client of the debugger: the debug adapter implements `DebugClient`, hands in
// `DebugCommand`s and receives `DebugEvent`s. `DebugCommandQueue` is a ready command queue for
// clients.
//
// Who takes a command: while some thread is paused in the debugger, only paused threads poll the
// client, so every query (threads, stack, variables, evaluate, breakpoint list) and every resume
// reaches a paused thread and is answered by it. While no thread is paused, each thread's
// per-statement check drains the client: it applies breakpoint changes, stops for `Pause`, stops
// the run for `Terminate` (answering `Terminated`) and drops the other commands unanswered; an
// adapter answers queries itself then.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

#include "veltocore/debug/debug_protocol.hpp"

namespace velto::core {

// Every operation may be called from any interpreter thread, and alongside the client's own
// threads.
class DebugClient {
  public:
    virtual ~DebugClient() = default;
    // Called with no debugger lock held.
    virtual void on_debug_event(DebugEvent event) = 0;
    // The next waiting command, or none; never blocks.
    virtual std::optional<DebugCommand> poll_debug_command() = 0;
    // Whether a command waits. Asked before every statement, so it should be one atomic load;
    // it must answer false once poll_debug_command found nothing, and true while one waits.
    virtual bool has_pending_command() = 0;
};

// First in, first out, safe from any thread; `has_pending` is one atomic load, set while the
// queue holds a command.
class DebugCommandQueue {
  public:
    void push(DebugCommand command);
    [[nodiscard]] std::optional<DebugCommand> poll();
    [[nodiscard]] bool has_pending() const noexcept {
        return pending_.load(std::memory_order_acquire);
    }

  private:
    std::mutex mutex_;
    std::deque<DebugCommand> commands_;
    std::atomic<bool> pending_{false};
};

}  // namespace velto::core
