// A system channel without a host: every command is kept, a blocking request is answered with
// an Error event. Serves tests and runs without a host loop.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "veltocore/channels/system_channel.hpp"

namespace velto::core {

// The interpreter's end of the system channel: reports, exit and blocking requests.
using SystemCommand = system::SystemCommand;
using SystemEvent = system::SystemEvent;
using SystemRequestSink = system::SystemMessageChannel;

class RecordingSystemSink final : public system::SystemMessageChannel {
  public:
    Status send(SystemCommand command) override;
    Result<SystemEvent> send_blocking(SystemCommand command) override;
    Result<std::optional<SystemEvent>> try_recv_event() override;
    Result<SystemEvent> recv_event() override;

    [[nodiscard]] std::vector<SystemCommand> commands() const;
    [[nodiscard]] std::vector<ErrorReport> reports() const;

  private:
    mutable std::mutex mutex_;
    std::vector<SystemCommand> commands_;
};

}  // namespace velto::core
