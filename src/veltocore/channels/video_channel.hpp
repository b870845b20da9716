// The video channel between the interpreter's video bus and the video service thread:
// VideoCommands (loading is a blocking request) go to the service, VideoEvents (a playback
// finished or failed) come back. Both queues are unbounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "veltobase/closed_union.hpp"
#include "veltobase/message_channel.hpp"
#include "veltobase/record_fields.hpp"

namespace velto::core {

namespace video {
struct LoadVideo {
    std::string name{};
    std::optional<std::string> data{};  // data URI with the file in Base64
    std::optional<std::string> path{};
    std::optional<std::string> content_key{};
    VELTO_FIELDS(LoadVideo, name, data, path, content_key);
};
struct Play {
    std::string name{};
    std::int32_t layer = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool loop = false;
    bool mute = false;
    VELTO_FIELDS(Play, name, layer, width, height, loop, mute);
};
struct Pause {
    std::string name{};
    VELTO_FIELDS(Pause, name);
};
struct Resume {
    std::string name{};
    VELTO_FIELDS(Resume, name);
};
struct Stop {
    std::string name{};
    VELTO_FIELDS(Stop, name);
};
struct Seek {
    std::string name{};
    double seconds = 0;
    VELTO_FIELDS(Seek, name, seconds);
};

struct Ready {
    VELTO_NO_FIELDS(Ready);
};
struct VideoLoaded {
    std::string name{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double duration_secs = 0;
    double framerate = 0;
    bool has_audio = false;
    VELTO_FIELDS(VideoLoaded, name, width, height, duration_secs, framerate, has_audio);
};
struct VideoLoadError {
    std::string name{};
    std::string message{};
    VELTO_FIELDS(VideoLoadError, name, message);
};
struct VideoFinished {
    std::string name{};
    VELTO_FIELDS(VideoFinished, name);
};
struct VideoError {
    std::string name{};
    std::string message{};
    VELTO_FIELDS(VideoError, name, message);
};
}  // namespace video

#define VELTO_VIDEO_COMMAND_KINDS(X) \
    X(0, video::LoadVideo)           \
    X(1, video::Play)                \
    X(2, video::Pause)               \
    X(3, video::Resume)              \
    X(4, video::Stop)                \
    X(5, video::Seek)

#define VELTO_VIDEO_EVENT_KINDS(X) \
    X(0, video::Ready)             \
    X(1, video::VideoLoaded)       \
    X(2, video::VideoLoadError)    \
    X(3, video::VideoFinished)     \
    X(4, video::VideoError)

VELTO_CLOSED_UNION(VideoCommand, VELTO_VIDEO_COMMAND_KINDS);
VELTO_CLOSED_UNION(VideoEvent, VELTO_VIDEO_EVENT_KINDS);

// The debug text of an event: the kind name followed by each field's name and value.
std::string render_event(const VideoEvent& event);

struct VideoChannelTraits {
    using Command = VideoCommand;
    using Event = VideoEvent;
    static constexpr std::string_view name = "VideoChannel";
    static constexpr std::size_t command_capacity = 0;
    static constexpr std::size_t event_capacity = 0;
};

using VideoChannel = Channel<VideoChannelTraits>;
using VideoMessageChannel = MessageChannel<VideoCommand, VideoEvent>;
// The service end, owned by the video service thread.
using VideoServiceEndpoint = HostEnd<VideoChannelTraits>;
using VideoRequest = Request<VideoCommand, VideoEvent>;

}  // namespace velto::core
