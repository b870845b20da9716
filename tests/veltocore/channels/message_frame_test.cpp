/*
 * Spells out the frame layout byte by byte and checks that decoding undoes encoding: one flag
 * byte, one kind byte, a four-byte id and a four-byte payload length, both low byte first, then
 * the payload.
 */
#include <gtest/gtest.h>

#include <vector>

#include "veltocore/channels/message_frame.hpp"

namespace velto::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

TEST(MessageFrame, EncodesTheHeaderLittleEndian) {
    EXPECT_EQ(
        encode_frame(frame_flag::event, frame_kind::graphics, 0x04030201, bytes_of({0xAA, 0xBB})),
        bytes_of({0x04, 0x01, 0x01, 0x02, 0x03, 0x04, 0x02, 0x00, 0x00, 0x00, 0xAA, 0xBB}));
    // A purchase Logout: the 2-byte message inside a 12-byte frame, flags 0, id 0.
    EXPECT_EQ(encode_frame(0, frame_kind::purchase, 0, bytes_of({0x22, 0x00})),
              bytes_of({0x00, 0x06, 0, 0, 0, 0, 0x02, 0, 0, 0, 0x22, 0x00}));
    // With no payload the frame is exactly its ten header bytes.
    EXPECT_EQ(encode_frame(frame_flag::reply, frame_kind::audio, 0xFFFFFFFF, {}),
              bytes_of({0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
}

TEST(MessageFrame, DecodeInvertsEncodeAndIgnoresTrailingBytes) {
    const MessageFrame frame{frame_flag::reply_wanted, frame_kind::audio, 77, bytes_of({1, 2, 3})};
    Bytes wire = encode_frame(frame);
    EXPECT_EQ(decode_frame(wire), frame);
    // The payload length of 3 ends the frame at byte 13, so a fourteenth byte must not change the
    // result.
    wire.push_back(0x99);
    EXPECT_EQ(decode_frame(wire), frame);
    // Unnamed kinds 3 to 8 are valid frames.
    EXPECT_TRUE(decode_frame(encode_frame(0, 8, 1, {})).has_value());
}

TEST(MessageFrame, MalformedFramesAreRejected) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // In the last case, ten header bytes plus 0xFFFFFFFF wrap to 9 in 32-bit arithmetic, less than
    // the 11 bytes given, so a length check done in that width would let the frame pass.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"nine header bytes", bytes_of({0, 1, 0, 0, 0, 0, 0, 0, 0})},
        {"kind 0", bytes_of({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"kind 9", bytes_of({0, 9, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"kind 255", bytes_of({0, 255, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"payload one byte short", bytes_of({0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 1, 2})},
        {"length near 4 GiB", bytes_of({0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1})},
    };
    for (const auto& c : cases) EXPECT_FALSE(decode_frame(c.bytes).has_value()) << c.what;
}

}  // namespace
}  // namespace velto::core
