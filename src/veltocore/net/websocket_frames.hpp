// The WebSocket wire format of a client (RFC 6455): the opening handshake's request and the
// check of the server's answer, masked client frames, and a decoder that turns the server's
// bytes into whole messages. Pure functions over bytes, so that the connection code only moves
// them; everything from the server is checked and a fault is an error text, never a crash.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"
#include "veltocore/net/websocket_url.hpp"

namespace velto::core::ws {

enum class Opcode : std::uint8_t {
    Continuation = 0,
    Text = 1,
    Binary = 2,
    Close = 8,
    Ping = 9,
    Pong = 10,
};

// Limits on what the server may send: one frame, and one message of several frames.
inline constexpr std::uint64_t kMaxFrameBytes = 16ull << 20;
inline constexpr std::uint64_t kMaxMessageBytes = 64ull << 20;
// The handshake answer's status line and headers.
inline constexpr std::size_t kMaxHandshakeBytes = 16 * 1024;

// The GET request that opens the connection; key is the base64 of 16 random bytes.
[[nodiscard]] std::string handshake_request(const WebSocketUrl& url, std::string_view key);
// The Sec-WebSocket-Accept value the server must answer for the key.
[[nodiscard]] std::string accept_key_for(std::string_view key);
// Checks the answer's head (status line and headers, up to the empty line): status 101, the
// Upgrade and Connection headers and the accept key.
[[nodiscard]] Status check_handshake_response(std::string_view head, std::string_view key);

// One frame from the client: FIN set, masked with the key.
[[nodiscard]] std::vector<std::uint8_t> encode_client_frame(Opcode opcode,
                                                            std::span<const std::uint8_t> payload,
                                                            std::array<std::uint8_t, 4> mask);

// A whole message, or a control frame, from the server.
struct ServerMessage {
    Opcode opcode = Opcode::Text;  // Text, Binary, Close, Ping or Pong
    std::vector<std::uint8_t> payload;
};

// Collects the server's bytes and gives its messages in order. After a fault it stays failed.
class FrameDecoder {
  public:
    void feed(std::span<const std::uint8_t> bytes);
    // The next message; none while more bytes are needed; an error text on a protocol fault
    // (a masked frame, reserved bits, an unknown opcode, a fragmented or long control frame,
    // a stray continuation, a text that is not UTF-8, a frame or message over the limits).
    [[nodiscard]] Result<std::optional<ServerMessage>> next();

  private:
    std::vector<std::uint8_t> buffer_;
    std::size_t read_ = 0;  // bytes of buffer_ already consumed
    std::optional<Opcode> fragmented_;
    std::vector<std::uint8_t> message_;
    std::optional<std::string> fault_;
};

}  // namespace velto::core::ws
