/*
 * Parses command bytes into the generated message, then converts that into a GfxCommand; a failed
 * parse returns an error before any conversion starts.
 */
#include "veltobase/proto_codec.hpp"
#include "veltogfx_protocol/gfx_proto.hpp"
#include "veltogfx_protocol/gfx_proto_messages.hpp"

namespace velto::gfxproto {

// Decoder fix-up, found by the codec through argument-dependent lookup.
void after_decode(CreateTilemap& command) {
    // Just an exact zero is replaced; a negative speed passes through.
    if (command.speed_fps == 0.0f) command.speed_fps = 60.0f;
}

Result<GfxCommand> gfx_command_from_proto(std::span<const std::uint8_t> payload) {
    GfxCommandProto message;
    if (!proto::parse_bounded(message, payload)) {
        return make_error("Malformed GfxCommandProto: invalid wire data or nesting too deep");
    }
    return proto::from_message<GfxCommand>(message);
}

}  // namespace velto::gfxproto
