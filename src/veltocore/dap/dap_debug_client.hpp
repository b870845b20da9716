// The debug adapter's side of the debugger: the `DebugClient` the debugger of `--dap` runs with.
// It hands the debugger the commands that requests queued, writes its stops and resumptions as
// protocol events, and answers the requests left pending (threads, stack trace, variables,
// evaluate) with the debugger's answers, oldest request of a command first.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "veltocore/dap/dap_transport.hpp"
#include "veltocore/debug/debug_client.hpp"

namespace velto::core::dap {

class DapDebugClient final : public DebugClient {
  public:
    DapDebugClient(std::shared_ptr<DapWriter> writer, std::shared_ptr<DebugCommandQueue> commands)
        : writer_(std::move(writer)), commands_(std::move(commands)) {}

    void on_debug_event(DebugEvent event) override;
    std::optional<DebugCommand> poll_debug_command() override { return commands_->poll(); }
    bool has_pending_command() override { return commands_->has_pending(); }

    void register_pending(std::int64_t seq, const std::string& command);
    [[nodiscard]] std::optional<std::int64_t> take_pending(const std::string& command);
    void unregister_pending(std::int64_t seq);

    // Whether a thread is stopped, as the events written so far say: set by a stop, cleared by a
    // resumption or the end of the run. Requests that need a stopped thread are answered at once
    // while none is, since no thread would answer them.
    [[nodiscard]] bool is_stopped() const noexcept { return stopped_.load(); }
    void mark_running() noexcept { stopped_.store(false); }
    void mark_stopped() noexcept { stopped_.store(true); }

  private:
    void answer(const std::string& command, std::optional<ordered_json> body);

    const std::shared_ptr<DapWriter> writer_;
    const std::shared_ptr<DebugCommandQueue> commands_;
    std::mutex by_seq_mutex_;
    std::map<std::int64_t, std::string> pending_by_seq_;
    std::mutex by_command_mutex_;
    std::map<std::string, std::deque<std::int64_t>> pending_by_command_;
    std::atomic<bool> stopped_{false};
};

// The body of a "stopped" event.
[[nodiscard]] ordered_json stopped_body(const debug_event::Stopped& stopped);
// A stack frame as the client shows it; `id` is its position, innermost first.
[[nodiscard]] ordered_json stack_frame_json(const StackFrameRecord& frame, std::int64_t id);
// The "threads" list: thread 1 "Main" when the debugger lists none, else ids from 1.
[[nodiscard]] ordered_json threads_json(const std::vector<ThreadRecord>& threads);
// The last path component ("/" and "\\" separate), or the whole text when there is none.
[[nodiscard]] std::string last_path_component(const std::string& path);

}  // namespace velto::core::dap
