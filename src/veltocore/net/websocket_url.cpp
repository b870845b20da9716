/*
 * Takes a WebSocket address apart, tells whether a host is this machine, and escapes text for use
 * in a URL. The parser works from left to right on views of its argument, cutting off the scheme,
 * then the authority, then the path and query, and copies the pieces into the result. The first
 * fault ends it with an error. The functions share no state.
 */
#include "veltocore/net/websocket_url.hpp"

#include <charconv>

namespace velto::core::ws {
namespace {

// Only text is folded to lower case, so prefix must be given in lower case.
bool iequals_prefix(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

Result<WebSocketUrl> parse_websocket_url(std::string_view url) {
    WebSocketUrl out;
    if (iequals_prefix(url, "wss://")) {
        out.secure = true;
        url.remove_prefix(6);
    } else if (iequals_prefix(url, "ws://")) {
        url.remove_prefix(5);
    } else {
        return make_error("the address must start with ws:// or wss://");
    }
    const std::size_t end = url.find_first_of("/?#");
    std::string_view authority = url.substr(0, end);
    // substr throws when its start is past the end, so npos needs its own case.
    std::string_view rest = end == std::string_view::npos ? std::string_view{} : url.substr(end);
    rest = rest.substr(0, rest.find('#'));
    if (authority.find('@') != std::string_view::npos)
        return make_error("user names in the address are not supported");
    out.host_header = std::string(authority);
    std::string_view port;
    // The brackets keep the colons of an IPv6 literal apart from the port's: "[::1]:8080" gives
    // host "::1" and port "8080".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return make_error("unclosed [ in the host");
        out.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return make_error("invalid host");
            port = after.substr(1);
        }
    } else {
        const std::size_t colon = authority.rfind(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    if (out.host.empty()) return make_error("the address names no host");
    out.port = out.secure ? 443 : 80;
    if (!port.empty()) {
        unsigned value = 0;
        const auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first non-digit, so the ptr test refuses "80x". The range test
        // must come before the cast, which would turn 65536 into 0.
        if (ec != std::errc{} || ptr != port.data() + port.size() || value == 0 || value > 65535)
            return make_error("invalid port");
        out.port = static_cast<std::uint16_t>(value);
    }
    out.target = rest.empty() || rest.front() == '?' ? "/" + std::string(rest) : std::string(rest);
    return out;
}

bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "::1") return true;
    if (!host.starts_with("127.")) return false;
    int parts = 0;
    std::size_t pos = 0;
    // With <=, the empty part after a trailing dot is still read and refused, as in "127.0.0.".
    // After the last part pos is size + 1, which ends the loop.
    while (pos <= host.size()) {
        const std::size_t dot = std::min(host.find('.', pos), host.size());
        unsigned value = 0;
        const auto [ptr, ec] = std::from_chars(host.data() + pos, host.data() + dot, value);
        if (ec != std::errc{} || ptr != host.data() + dot || value > 255) return false;
        ++parts;
        pos = dot + 1;
    }
    // Short forms such as "127.1" have too few parts and do not count.
    return parts == 4;
}

// A "%" is escaped too, so encoding twice turns "%20" into "%2520".
std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // A plain char may be signed, and a negative value would index outside kHex. Byte 0xC3
        // gives "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
    }
    return out;
}

}  // namespace velto::core::ws
