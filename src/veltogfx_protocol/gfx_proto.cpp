// Shared parts of the graphics wire codec; the conversions themselves are split over a few files
// because each instantiates the codec for dozens of kinds.
#include "veltogfx_protocol/gfx_proto.hpp"
#include "veltobase/proto_codec.hpp"
#include "veltogfx_protocol/gfx_proto_messages.hpp"

namespace velto::gfxproto {

std::vector<std::uint8_t> encode_to_vec(const google::protobuf::Message& message) {
    return proto::encode_to_vec(message);
}

std::vector<std::uint8_t> encode_gfx_command(const GfxCommand& command) {
    return proto::encode_to_vec(gfx_command_to_proto(command));
}

std::vector<std::uint8_t> encode_gfx_event(const GfxEvent& event) {
    return proto::encode_to_vec(gfx_event_to_proto(event));
}

}  // namespace velto::gfxproto
