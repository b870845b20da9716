#include "veltocore/net/websocket_frames.hpp"

#include <openssl/sha.h>

#include <cstring>

#include "veltobase/utf8.hpp"
#include "veltocache/base64.hpp"

namespace velto::core::ws {
namespace {

constexpr std::string_view kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Whether a comma-separated header value lists the token (ASCII case ignored).
bool lists_token(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        if (iequals(trim(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

bool is_control(Opcode opcode) {
    return static_cast<std::uint8_t>(opcode) >= 8;
}

bool is_known(std::uint8_t opcode) {
    return opcode <= 2 || (opcode >= 8 && opcode <= 10);
}

}  // namespace

std::string handshake_request(const WebSocketUrl& url, std::string_view key) {
    std::string request = "GET " + url.target + " HTTP/1.1\r\n";
    request += "Host: " + url.host_header + "\r\n";
    request += "Upgrade: websocket\r\nConnection: Upgrade\r\n";
    request += "Sec-WebSocket-Key: " + std::string(key) + "\r\n";
    request += "Sec-WebSocket-Version: 13\r\n\r\n";
    return request;
}

std::string accept_key_for(std::string_view key) {
    const std::string joined = std::string(key) + std::string(kAcceptGuid);
    std::array<std::uint8_t, SHA_DIGEST_LENGTH> digest{};
    SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest.data());
    return cache::base64_encode(digest);
}

Status check_handshake_response(std::string_view head, std::string_view key) {
    const std::size_t line_end = head.find("\r\n");
    const std::string_view status = head.substr(0, line_end);
    // "HTTP/1.1 101 Switching Protocols"
    const std::size_t space = status.find(' ');
    const std::string_view code =
        space == std::string_view::npos ? std::string_view{} : status.substr(space + 1, 3);
    if (!status.starts_with("HTTP/") || code != "101") {
        if (code.size() == 3) return make_error("the server answered HTTP " + std::string(code));
        return make_error("the server's answer is not HTTP");
    }
    bool upgrade = false;
    bool connection = false;
    bool accepted = false;
    std::string_view rest =
        line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
    const std::string expected = accept_key_for(key);
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        if (iequals(name, "upgrade")) upgrade = iequals(value, "websocket");
        if (iequals(name, "connection")) connection = lists_token(value, "upgrade");
        if (iequals(name, "sec-websocket-accept")) accepted = value == expected;
    }
    if (!upgrade || !connection) return make_error("the server did not upgrade to WebSocket");
    if (!accepted) return make_error("the server's Sec-WebSocket-Accept does not match");
    return {};
}

std::vector<std::uint8_t> encode_client_frame(Opcode opcode, std::span<const std::uint8_t> payload,
                                              std::array<std::uint8_t, 4> mask) {
    std::vector<std::uint8_t> frame;
    frame.reserve(payload.size() + 14);
    frame.push_back(static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(opcode)));
    const std::uint64_t length = payload.size();
    if (length < 126) {
        frame.push_back(static_cast<std::uint8_t>(0x80 | length));
    } else if (length <= 0xFFFF) {
        frame.push_back(0x80 | 126);
        frame.push_back(static_cast<std::uint8_t>(length >> 8));
        frame.push_back(static_cast<std::uint8_t>(length));
    } else {
        frame.push_back(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(static_cast<std::uint8_t>(length >> shift));
    }
    frame.insert(frame.end(), mask.begin(), mask.end());
    for (std::size_t i = 0; i < payload.size(); ++i) frame.push_back(payload[i] ^ mask[i % 4]);
    return frame;
}

void FrameDecoder::feed(std::span<const std::uint8_t> bytes) {
    if (fault_) return;
    if (read_ > 0 && read_ == buffer_.size()) {
        buffer_.clear();
        read_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

Result<std::optional<ServerMessage>> FrameDecoder::next() {
    auto fail = [this](std::string text) -> Result<std::optional<ServerMessage>> {
        fault_ = text;
        return make_error(std::move(text));
    };
    if (fault_) return make_error(*fault_);
    for (;;) {
        const std::span<const std::uint8_t> data(buffer_.data() + read_, buffer_.size() - read_);
        if (data.size() < 2) return std::optional<ServerMessage>{};
        const bool fin = (data[0] & 0x80) != 0;
        if ((data[0] & 0x70) != 0) return fail("reserved bits set in a frame");
        const std::uint8_t raw_opcode = data[0] & 0x0F;
        if (!is_known(raw_opcode)) return fail("unknown frame opcode");
        const auto opcode = static_cast<Opcode>(raw_opcode);
        if ((data[1] & 0x80) != 0) return fail("masked frame from the server");
        std::uint64_t length = data[1] & 0x7F;
        std::size_t header = 2;
        if (length == 126) {
            if (data.size() < 4) return std::optional<ServerMessage>{};
            length = (std::uint64_t{data[2]} << 8) | data[3];
            header = 4;
        } else if (length == 127) {
            if (data.size() < 10) return std::optional<ServerMessage>{};
            length = 0;
            for (int i = 2; i < 10; ++i) length = (length << 8) | data[i];
            header = 10;
        }
        if (is_control(opcode) && (!fin || length > 125)) return fail("invalid control frame");
        if (length > kMaxFrameBytes) return fail("frame too large");
        if (data.size() - header < length) return std::optional<ServerMessage>{};
        const std::span<const std::uint8_t> payload = data.subspan(header, length);
        read_ += header + length;
        if (read_ == buffer_.size()) {
            // Keep the buffer from growing across messages.
            buffer_.clear();
            read_ = 0;
        }
        if (is_control(opcode))
            return std::optional<ServerMessage>(
                ServerMessage{opcode, std::vector<std::uint8_t>(payload.begin(), payload.end())});
        if (opcode == Opcode::Continuation) {
            if (!fragmented_) return fail("continuation frame without a message");
        } else {
            if (fragmented_) return fail("new message inside a fragmented one");
            fragmented_ = opcode;
            message_.clear();
        }
        if (message_.size() + payload.size() > kMaxMessageBytes) return fail("message too large");
        message_.insert(message_.end(), payload.begin(), payload.end());
        if (!fin) continue;
        ServerMessage message{*fragmented_, std::move(message_)};
        fragmented_.reset();
        message_ = {};
        if (message.opcode == Opcode::Text &&
            !is_valid_utf8(std::string_view(reinterpret_cast<const char*>(message.payload.data()),
                                            message.payload.size())))
            return fail("text message is not valid UTF-8");
        return std::optional<ServerMessage>(std::move(message));
    }
}

}  // namespace velto::core::ws
