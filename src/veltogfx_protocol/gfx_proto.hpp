// Protocol Buffers forms of graphics commands and events (GfxCommandProto, GfxEventProto), as
// remote peers send and receive them inside message frames.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "veltobase/result.hpp"
#include "veltogfx_protocol/gfx_command.hpp"
#include "veltogfx_protocol/gfx_event.hpp"
#include "veltogfx_protocol/proto/gfx_protocol.pb.h"

namespace velto::gfxproto {

using veltogfx::protocol::GfxCommandProto;
using veltogfx::protocol::GfxEventProto;

// Decodes a GfxCommandProto payload. Fails on malformed data, on nesting past the decoder's
// depth bound and on a message (or nested Batch element) without a command. A Cls effect of 6 or
// more becomes 0, a PutImage without map rows has no map, a CreateTilemap speed_fps of 0 becomes
// 60, the Polygon message's shader fields are dropped and sprite states have no scale_to.
Result<GfxCommand> gfx_command_from_proto(std::span<const std::uint8_t> payload);
GfxCommandProto gfx_command_to_proto(const GfxCommand& command);

// One arm of the event oneof per kind.
GfxEventProto gfx_event_to_proto(const GfxEvent& event);
Result<GfxEvent> gfx_event_from_proto(std::span<const std::uint8_t> payload);

// The bytes of a message (GfxCommandProto, GfxEventProto, ...).
std::vector<std::uint8_t> encode_to_vec(const google::protobuf::Message& message);

}  // namespace velto::gfxproto
