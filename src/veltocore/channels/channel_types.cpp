#include "veltobase/debug_text.hpp"
#include "veltocore/channels/system_channel.hpp"
#include "veltocore/channels/video_channel.hpp"

namespace velto::core {

VELTO_CLOSED_UNION_MEMBERS(SystemCommand)
VELTO_CLOSED_UNION_MEMBERS(SystemEvent)
VELTO_CLOSED_UNION_MEMBERS(VideoCommand)
VELTO_CLOSED_UNION_MEMBERS(VideoEvent)

std::shared_ptr<SystemEventSink> event_sink(const SystemHost& host) {
    return std::make_shared<SystemEventSink>(host.event_sender());
}

SystemEvent system_answer(Result<SystemEvent> answer) {
    if (answer.ok()) return std::move(answer).value();
    return system::Error{answer.error()};
}

std::string render_event(const VideoEvent& event) {
    return debug_text(event);
}

}  // namespace velto::core
