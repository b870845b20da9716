// The graphics channel: the interpreter side sends GfxCommands (at most 8192 queued; a sender
// blocks while the queue is full) and blocking requests answered by one GfxEvent; the host loop
// drains both on the main thread. Send is safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "veltobase/message_channel.hpp"
#include "veltogfx_protocol/gfx_command.hpp"
#include "veltogfx_protocol/gfx_event.hpp"

namespace velto::gfxproto {

struct GfxChannelTraits {
    using Command = GfxCommand;
    using Event = GfxEvent;
    static constexpr std::string_view name = "GfxChannel";
    static constexpr std::size_t command_capacity = 8192;
    // Nothing reads the graphics event queue, so it keeps only the newest events.
    static constexpr std::size_t event_capacity = 1024;
};

// The interpreter end; create() gives it (shared) together with the host end.
using GfxChannel = Channel<GfxChannelTraits>;
using GfxMessageChannel = MessageChannel<GfxCommand, GfxEvent>;
using GfxHost = HostEnd<GfxChannelTraits>;
using GfxRequest = Request<GfxCommand, GfxEvent>;
using GfxResponder = Responder<GfxEvent>;

// The command of a drained request and a one-shot responder for its reply.
inline std::pair<GfxCommand, GfxResponder> split_gfx_request(GfxRequest request) {
    return split_request(std::move(request));
}

}  // namespace velto::gfxproto
