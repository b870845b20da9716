/*
 * Converts events to and from their generated message. Decoding parses the bytes first, under the
 * codec's bounds, and a malformed payload returns an error without reaching the conversion into
 * GfxEvent.
 */
#include "veltobase/proto_codec.hpp"
#include "veltogfx_protocol/gfx_proto.hpp"
#include "veltogfx_protocol/gfx_proto_messages.hpp"

namespace velto::gfxproto {

GfxEventProto gfx_event_to_proto(const GfxEvent& event) {
    GfxEventProto message;
    proto::to_message(event, message);
    return message;
}

Result<GfxEvent> gfx_event_from_proto(std::span<const std::uint8_t> payload) {
    GfxEventProto message;
    if (!proto::parse_bounded(message, payload)) {
        return make_error("Malformed GfxEventProto: invalid wire data or nesting too deep");
    }
    return proto::from_message<GfxEvent>(message);
}

}  // namespace velto::gfxproto
