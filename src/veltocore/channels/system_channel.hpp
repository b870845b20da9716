// The system channel: the interpreter sends SystemCommands (exit, runtime-error reports) and
// blocking purchase requests; the host loop drains them. A sink made from the host end lets the
// purchase client post SystemEvents. Nothing reads those events, so the queue keeps only the
// newest ones.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "veltobase/message_channel.hpp"
#include "veltocore/channels/system_messages.hpp"

namespace velto::core::system {

struct SystemChannelTraits {
    using Command = SystemCommand;
    using Event = SystemEvent;
    static constexpr std::string_view name = "SystemChannel";
    static constexpr std::size_t command_capacity = 0;
    static constexpr std::size_t event_capacity = 1024;
};

using SystemChannel = Channel<SystemChannelTraits>;
using SystemMessageChannel = MessageChannel<SystemCommand, SystemEvent>;
using SystemHost = HostEnd<SystemChannelTraits>;
using SystemRequest = Request<SystemCommand, SystemEvent>;

// Posts SystemEvents to the interpreter end from any thread; a post after that end is gone is
// ignored.
class SystemEventSink {
  public:
    explicit SystemEventSink(EventSender<SystemChannelTraits> sender)
        : sender_(std::move(sender)) {}
    void post(SystemEvent event) const { (void)sender_.post(std::move(event)); }

  private:
    EventSender<SystemChannelTraits> sender_;
};

std::shared_ptr<SystemEventSink> event_sink(const SystemHost& host);

// Ends the run as a runtime error ends it, for a failure found outside the program (a lost
// server, say): the report with its friendly explanation (no source location), then Exit with
// code 1. The host prints it, shows it on the error screen in a window and exits with 1. A send
// to a host that has gone is ignored.
void send_run_ending_error(SystemMessageChannel& channel, std::string_view keyword,
                           std::string_view message,
                           std::optional<std::string_view> hint = std::nullopt);

// The answer of a blocking system request, with a channel failure turned into the Error event
// that carries its text.
SystemEvent system_answer(Result<SystemEvent> answer);

}  // namespace velto::core::system
