// MessageFrame: the binary envelope of one message to or from a remote peer. Wire form: flags
// byte, kind byte, id as u32 little-endian, payload length as u32 little-endian, payload.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velto::core {

namespace frame_flag {
inline constexpr std::uint8_t reply = 1;
inline constexpr std::uint8_t reply_wanted = 2;
inline constexpr std::uint8_t event = 4;
}  // namespace frame_flag

namespace frame_kind {
inline constexpr std::uint8_t graphics = 1;
inline constexpr std::uint8_t audio = 2;
inline constexpr std::uint8_t purchase = 6;
// Kinds 1 to 8 are valid; 0 and larger values make a frame invalid.
inline constexpr std::uint8_t last_valid = 8;
}  // namespace frame_kind

inline constexpr std::size_t kFrameHeaderSize = 10;

struct MessageFrame {
    std::uint8_t flags = 0;
    std::uint8_t kind = 0;
    std::uint32_t id = 0;
    std::vector<std::uint8_t> payload;
    bool operator==(const MessageFrame&) const = default;
};

// The 10-byte header followed by the payload.
std::vector<std::uint8_t> encode_frame(std::uint8_t flags, std::uint8_t kind, std::uint32_t id,
                                       std::span<const std::uint8_t> payload);
std::vector<std::uint8_t> encode_frame(const MessageFrame& frame);

// The frame with its payload copied; nothing when the buffer is shorter than the header, the
// kind is 0 or above 8, or the payload is shorter than its length says. Bytes after the payload
// are ignored. Only bytes actually present are ever copied, so a huge declared length costs
// nothing.
std::optional<MessageFrame> decode_frame(std::span<const std::uint8_t> bytes);

}  // namespace velto::core
