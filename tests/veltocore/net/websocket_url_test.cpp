// WebSocket addresses: how one splits into host, port and target, error texts that never repeat
// it, and which hosts are this machine.
#include <gtest/gtest.h>

#include "veltocore/net/websocket_url.hpp"

namespace velto::core::ws {
namespace {

TEST(WebSocketUrl, AddressesSplitIntoHostPortAndTarget) {
    struct Case {
        std::string url;
        bool secure;
        std::string host;
        int port;
        std::string host_header;
        std::string target;
    };
    // The uppercase scheme must be accepted. Port 443 or 80 is filled in when none is written, and
    // only a written port shows in the Host value here. "h?x=1#frag" has no path, so its target
    // becomes "/?x=1" without the fragment.
    const Case cases[] = {
        {"ws://127.0.0.1:9005/?token=a", false, "127.0.0.1", 9005, "127.0.0.1:9005", "/?token=a"},
        {"WSS://example.org", true, "example.org", 443, "example.org", "/"},
        {"ws://h?x=1#frag", false, "h", 80, "h", "/?x=1"},
        {"ws://[::1]:81/r", false, "::1", 81, "[::1]:81", "/r"},
    };
    for (const Case& c : cases) {
        Result<WebSocketUrl> url = parse_websocket_url(c.url);
        // Stopping here keeps the lines below from reading a value that a failed parse does not
        // have.
        ASSERT_TRUE(url.ok()) << c.url << ": " << url.error();
        EXPECT_EQ(url->secure, c.secure);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->host_header, c.host_header);
        EXPECT_EQ(url->target, c.target);
    }
    // Errors never repeat the address, which may hold the token.
    for (const std::string bad :
         {"http://h/?token=SECRET", "ws://:80/?token=SECRET", "ws://h:0/?token=SECRET",
          "ws://h:99999?token=SECRET", "ws://u:SECRET@h/", "ws://[::1/?token=SECRET"}) {
        // Each address breaks a different part: scheme, empty host, port 0, port over 65535, user
        // information, open bracket.
        Result<WebSocketUrl> url = parse_websocket_url(bad);
        ASSERT_FALSE(url.ok()) << bad;
        EXPECT_EQ(url.error().find("SECRET"), std::string::npos) << url.error();
    }
}

TEST(WebSocketUrl, LoopbackHosts) {
    for (const char* host : {"localhost", "127.0.0.1", "127.200.3.4", "::1"})
        EXPECT_TRUE(is_loopback_host(host)) << host;
    for (const char* host : {"example.org", "128.0.0.1", "127.0.0", "127.0.0.1.evil", "10.0.0.1"})
        EXPECT_FALSE(is_loopback_host(host)) << host;
}

}  // namespace
}  // namespace velto::core::ws
