// Hand-built store messages for the tests: length-delimited fields, texts, and frames of the
// server as the test server sends them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../../player/room_server.hpp"
#include "veltocore/channels/message_frame.hpp"

namespace velto::core::iap_wire {

using Bytes = std::vector<std::uint8_t>;

// A length-delimited field with a one-byte key and a body shorter than 128 bytes.
inline Bytes field(std::uint8_t key, const Bytes& body) {
    Bytes out{key, static_cast<std::uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using velto::testing::hex;

// The test server's step that sends the payload in a purchase frame.
inline std::string server_frame(const Bytes& payload) {
    return R"({"binary":")" +
           hex(encode_frame(frame_flag::event, frame_kind::purchase, 5, payload)) + R"("})";
}

}  // namespace velto::core::iap_wire
