/*
 * Fills a generated message from a GfxCommand and returns it by value, leaving serialization to
 * the caller.
 */
#include "veltobase/proto_codec.hpp"
#include "veltogfx_protocol/gfx_proto.hpp"
#include "veltogfx_protocol/gfx_proto_messages.hpp"

namespace velto::gfxproto {

GfxCommandProto gfx_command_to_proto(const GfxCommand& command) {
    GfxCommandProto message;
    proto::to_message(command, message);
    return message;
}

}  // namespace velto::gfxproto
