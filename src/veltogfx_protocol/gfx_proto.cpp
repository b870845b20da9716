// Shared parts of the graphics wire codec; the conversions themselves are split over a few files
// because each instantiates the codec for dozens of kinds.
#include "veltogfx_protocol/gfx_proto.hpp"

#include "veltobase/proto_codec.hpp"

namespace velto::gfxproto {

std::vector<std::uint8_t> encode_to_vec(const google::protobuf::Message& message) {
    return proto::encode_to_vec(message);
}

}  // namespace velto::gfxproto
