// WebSocket addresses (ws:// and wss://): what a connection needs of one, and whether its host
// is this machine. Error texts never repeat the address, which may carry a secret in its query.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"

namespace velto::core::ws {

struct WebSocketUrl {
    bool secure = false;      // wss://
    std::string host;         // without the brackets of an IPv6 literal
    std::uint16_t port = 0;   // 80 or 443 when the address names none
    std::string host_header;  // host[:port] as the Host header carries it
    std::string target;       // path and query; "/" when the address has neither
};

[[nodiscard]] Result<WebSocketUrl> parse_websocket_url(std::string_view url);

// "localhost", 127.0.0.0/8 and ::1.
[[nodiscard]] bool is_loopback_host(std::string_view host);

// RFC 3986 unreserved characters as they are, every other byte as %XX (upper-case hex).
[[nodiscard]] std::string percent_encode(std::string_view text);

}  // namespace velto::core::ws
