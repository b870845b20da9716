// The request side of the debug adapter: each decoded request is answered at once or turned
// into a debugger command, whose answer the debug client writes later. It keeps the breakpoint
// lines per source file (each "setBreakpoints" replaces its file's set), the breakpoint ids, and
// the launch arguments until the session takes them. A launch whose game cannot be found is
// refused with the reason, and not kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "veltocore/dap/dap_debug_client.hpp"
#include "veltocore/dap/dap_messages.hpp"
#include "veltocore/dap/dap_transport.hpp"

namespace velto::core::dap {

// Whether a launch names a game that can be started; the error is the editor's message.
using LaunchCheck = std::function<Status(const LaunchArguments&)>;

class DapRequestHandler {
  public:
    DapRequestHandler(std::shared_ptr<DebugCommandQueue> commands,
                      std::shared_ptr<DapWriter> writer, std::shared_ptr<DapDebugClient> client,
                      LaunchCheck check_launch = {})
        : commands_(std::move(commands)),
          writer_(std::move(writer)),
          client_(std::move(client)),
          check_launch_(std::move(check_launch)) {}

    // Never called by two threads at once.
    void handle_request(DapRequest request);
    void queue_command(DebugCommand command) { commands_->push(std::move(command)); }
    [[nodiscard]] std::optional<LaunchArguments> take_launch_arguments();
    [[nodiscard]] bool configuration_done() const noexcept { return configuration_done_.load(); }
    // Whether a launch was refused since the session began.
    [[nodiscard]] bool launch_refused() const noexcept { return launch_refused_.load(); }

  private:
    void set_breakpoints(const DapRequest& request);
    void variables(const DapRequest& request);
    // Registers a request whose answer needs a stopped thread and queues its command; answers
    // with `idle_body` at once while no thread is stopped (none: "Not paused").
    void defer(const DapRequest& request, DebugCommand command,
               std::optional<ordered_json> idle_body);

    const std::shared_ptr<DebugCommandQueue> commands_;
    const std::shared_ptr<DapWriter> writer_;
    const std::shared_ptr<DapDebugClient> client_;
    const LaunchCheck check_launch_;
    std::mutex breakpoints_mutex_;
    std::map<std::string, std::vector<std::int64_t>> breakpoint_lines_;
    std::mutex id_mutex_;
    std::int64_t next_breakpoint_id_ = 1;
    std::mutex launch_mutex_;
    std::optional<LaunchArguments> launch_;
    std::atomic<bool> configuration_done_{false};
    std::atomic<bool> launch_refused_{false};
};

// A source's key: the file name of its path, so every path to the same name meets.
[[nodiscard]] std::string source_key(const std::optional<std::string>& path);

}  // namespace velto::core::dap
