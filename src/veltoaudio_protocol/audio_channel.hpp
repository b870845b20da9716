// The audio channel: the interpreter side sends AudioCommands and blocking requests answered by
// one AudioEvent; the host loop serves them on the main thread and posts the engine's own events
// (clip ends, MP3 cues), which the sprite world's tick reads. Both queues are unbounded.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "veltoaudio_protocol/audio_command.hpp"
#include "veltoaudio_protocol/audio_event.hpp"
#include "veltobase/message_channel.hpp"

namespace velto::audioproto {

struct AudioChannelTraits {
    using Command = AudioCommand;
    using Event = AudioEvent;
    static constexpr std::string_view name = "AudioChannel";
    static constexpr std::size_t command_capacity = 0;
    static constexpr std::size_t event_capacity = 0;
};

using AudioChannel = Channel<AudioChannelTraits>;
using AudioMessageChannel = MessageChannel<AudioCommand, AudioEvent>;
using AudioHost = HostEnd<AudioChannelTraits>;
using AudioRequest = Request<AudioCommand, AudioEvent>;
using AudioResponder = Responder<AudioEvent>;

// The command of a drained request and a one-shot responder for its reply.
inline std::pair<AudioCommand, AudioResponder> make_reply_callback(AudioRequest request) {
    return split_request(std::move(request));
}

}  // namespace velto::audioproto
