// Feeds arbitrary bytes to the message-frame decoder and the four Protocol Buffers decoders.
// Whatever decodes must re-encode to a stable form: encoding the decoded value and decoding
// that again gives the same bytes.
#include <google/protobuf/stubs/logging.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "veltoaudio_protocol/audio_proto.hpp"
#include "veltocore/channels/message_frame.hpp"
#include "veltogfx_protocol/gfx_proto.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename Decode, typename Encode>
void check_stable(std::span<const std::uint8_t> input, Decode decode, Encode encode) {
    auto first = decode(input);
    if (!first.ok()) return;
    const Bytes once = encode(*first);
    auto second = decode(once);
    if (!second.ok()) std::abort();
    if (encode(*second) != once) std::abort();
}

void check_all(std::span<const std::uint8_t> input) {
    using namespace velto;
    check_stable(input, gfxproto::gfx_command_from_proto, gfxproto::encode_gfx_command);
    check_stable(input, gfxproto::gfx_event_from_proto, gfxproto::encode_gfx_event);
    check_stable(input, audioproto::audio_command_from_proto, audioproto::encode_audio_command);
    check_stable(input, audioproto::audio_event_from_proto, audioproto::encode_audio_event);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Invalid UTF-8 in a text field is rejected either way; keep the library's log line quiet.
    google::protobuf::SetLogHandler(
        [](google::protobuf::LogLevel, const char*, int, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    if (auto frame = velto::core::decode_frame(input)) {
        if (velto::core::encode_frame(*frame) !=
            Bytes(input.begin(),
                  input.begin() + static_cast<std::ptrdiff_t>(10 + frame->payload.size()))) {
            std::abort();
        }
        check_all(frame->payload);
    }
    check_all(input);
    return 0;
}
