/*
 * Packs messages into byte frames and reads them back. The header holds flags at byte 0, kind at
 * 1, id at 2 to 5 and payload length at 6 to 9, with the payload behind it; encoder and decoder
 * must keep to the same offsets.
 */
#include "veltocore/channels/message_frame.hpp"

namespace velto::core {
namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Lowest byte first on every machine: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t get_u32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

std::vector<std::uint8_t> encode_frame(std::uint8_t flags, std::uint8_t kind, std::uint32_t id,
                                       std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out;
    out.reserve(kFrameHeaderSize + payload.size());
    out.push_back(flags);
    out.push_back(kind);
    put_u32(out, id);
    put_u32(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<std::uint8_t> encode_frame(const MessageFrame& frame) {
    return encode_frame(frame.flags, frame.kind, frame.id, frame.payload);
}

std::optional<MessageFrame> decode_frame(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kFrameHeaderSize) return std::nullopt;
    const std::uint8_t kind = bytes[1];
    if (kind == 0 || kind > frame_kind::last_valid) return std::nullopt;
    const std::uint64_t length = get_u32(bytes.subspan(6, 4));
    // The size check above keeps this subtraction from wrapping. A frame cut short is refused,
    // while bytes after the payload are ignored.
    if (bytes.size() - kFrameHeaderSize < length) return std::nullopt;
    auto payload = bytes.subspan(kFrameHeaderSize, static_cast<std::size_t>(length));
    return MessageFrame{
        bytes[0], kind, get_u32(bytes.subspan(2, 4)), {payload.begin(), payload.end()}};
}

}  // namespace velto::core
