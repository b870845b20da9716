// Protocol Buffers forms of graphics commands and events (GfxCommandProto, GfxEventProto), as
// remote peers send and receive them inside message frames. gfx_proto_messages.hpp gives the
// generated message objects for callers that need them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "veltobase/result.hpp"
#include "veltogfx_protocol/gfx_command.hpp"
#include "veltogfx_protocol/gfx_event.hpp"

namespace velto::gfxproto {

// Decodes a GfxCommandProto payload. Fails on malformed data, on nesting past the decoder's
// depth bound and on a message (or nested Batch element) without a command. A Cls effect of 6 or
// more becomes 0, a PutImage without map rows has no map, a CreateTilemap speed_fps of 0 becomes
// 60, the Polygon message's shader fields are dropped and sprite states have no scale_to.
Result<GfxCommand> gfx_command_from_proto(std::span<const std::uint8_t> payload);
std::vector<std::uint8_t> encode_gfx_command(const GfxCommand& command);

// The GfxEventProto bytes of an event: one arm of the event oneof per kind.
std::vector<std::uint8_t> encode_gfx_event(const GfxEvent& event);
Result<GfxEvent> gfx_event_from_proto(std::span<const std::uint8_t> payload);

}  // namespace velto::gfxproto
