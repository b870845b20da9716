/*
 * Supplies the shared behaviour of the system and video channel messages: comparing errors, making
 * an event sink, reporting an error that ends a run, and wrapping answers as events.
 */
#include "veltobase/debug_text.hpp"
#include "veltocore/channels/system_channel.hpp"
#include "veltocore/channels/video_channel.hpp"
#include "veltoerror/friendly_texts.hpp"

namespace velto::core::system {

VELTO_CLOSED_UNION_MEMBERS(SystemCommand)
VELTO_CLOSED_UNION_MEMBERS(SystemEvent)

bool RuntimeError::operator==(const RuntimeError& other) const {
    // Equality rests on the fields listed here; a field added to ErrorReport counts only once it
    // is compared here as well.
    const ErrorReport& a = report;
    const ErrorReport& b = other.report;
    return a.keyword == b.keyword && a.message == b.message &&
           a.friendly_message == b.friendly_message && a.file == b.file && a.hint == b.hint &&
           a.line == b.line && a.column == b.column;
}

std::shared_ptr<SystemEventSink> event_sink(const SystemHost& host) {
    return std::make_shared<SystemEventSink>(host.event_sender());
}

// The error goes out before Exit, so a receiver reading in order has the report before the run
// ends. The results of both sends are dropped.
void send_run_ending_error(SystemMessageChannel& channel, std::string_view keyword,
                           std::string_view message, std::optional<std::string_view> hint) {
    ErrorReport report;
    if (!keyword.empty()) report.keyword = std::string(keyword);
    report.message = std::string(message);
    report.friendly_message =
        velto::error::explain_runtime_error(keyword, message, hint, std::nullopt, 0, 0);
    if (hint) report.hint = std::string(*hint);
    (void)channel.send(RuntimeError{std::move(report)});
    (void)channel.send(Exit{1});
}

// Turns a failure into an Error event, so both outcomes travel as a SystemEvent.
SystemEvent system_answer(Result<SystemEvent> answer) {
    if (answer.ok()) return std::move(answer).value();
    return Error{answer.error()};
}

}  // namespace velto::core::system

namespace velto::core {
VELTO_CLOSED_UNION_MEMBERS(VideoCommand)
VELTO_CLOSED_UNION_MEMBERS(VideoEvent)

std::string render_event(const VideoEvent& event) {
    return debug_text(event);
}

}  // namespace velto::core
