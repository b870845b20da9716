// The generated GfxCommandProto and GfxEventProto messages and the conversions into them.
#pragma once

#include <cstdint>
#include <vector>

#include "veltogfx_protocol/gfx_command.hpp"
#include "veltogfx_protocol/gfx_event.hpp"
#include "veltogfx_protocol/proto/gfx_protocol.pb.h"

namespace velto::gfxproto {

using veltogfx::protocol::GfxCommandProto;
using veltogfx::protocol::GfxEventProto;

GfxCommandProto gfx_command_to_proto(const GfxCommand& command);
GfxEventProto gfx_event_to_proto(const GfxEvent& event);

// The bytes of a message.
std::vector<std::uint8_t> encode_to_vec(const google::protobuf::Message& message);

}  // namespace velto::gfxproto
