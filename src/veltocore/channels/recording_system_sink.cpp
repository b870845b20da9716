/*
 * Keeps commands from send and send_blocking in one mutex-guarded list, in call order, and gives
 * the event side fixed results. Readers work on a copy of that list.
 */
#include "veltocore/channels/recording_system_sink.hpp"

namespace velto::core {

Status RecordingSystemSink::send(SystemCommand command) {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
    return ok_status();
}

// The caller gets a successful Result that holds an Error event, not a failed Result.
Result<SystemEvent> RecordingSystemSink::send_blocking(SystemCommand command) {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
    return SystemEvent(system::Error{"No host is attached"});
}

Result<std::optional<SystemEvent>> RecordingSystemSink::try_recv_event() {
    return std::optional<SystemEvent>{};
}

Result<SystemEvent> RecordingSystemSink::recv_event() {
    return make_error("SystemChannel recv event failed: no host is attached");
}

std::vector<SystemCommand> RecordingSystemSink::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<ErrorReport> RecordingSystemSink::reports() const {
    std::vector<ErrorReport> out;
    // commands() takes mutex_ itself; locking it here too would lock a non-recursive mutex twice.
    for (const SystemCommand& command : commands())
        if (const auto* error = std::get_if<system::RuntimeError>(&command))
            out.push_back(error->report);
    return out;
}

}  // namespace velto::core
