// The WebSocket wire format: the handshake's request, key and answer check, client frames at the
// length boundaries, and the decoder's assembly of server messages and its refusals.
#include <gtest/gtest.h>

#include "veltocore/net/websocket_frames.hpp"
#include "veltocore/net/websocket_url.hpp"

namespace velto::core::ws {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A server frame: unmasked, with the shortest length form.
Bytes server_frame(std::uint8_t first, const Bytes& payload) {
    // The caller gives the whole first byte, FIN and reserved bits with the opcode, and it goes in
    // unchecked, so the tests can build faulty frames too.
    Bytes frame{first};
    // Below 126 the second byte is the length itself, and its top bit, the mask flag, stays clear
    // as server frames need.
    if (payload.size() < 126) {
        frame.push_back(static_cast<std::uint8_t>(payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        // 126 announces a 16-bit length, high byte first: a 126-byte payload gives 126, 0x00,
        // 0x7E.
        frame.push_back(126);
        frame.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
        frame.push_back(static_cast<std::uint8_t>(payload.size()));
    } else {
        // 127 announces a 64-bit length, high byte first: 70000 is 0x11170, so the last three
        // bytes are 0x01, 0x11, 0x70 after five zeros.
        frame.push_back(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(static_cast<std::uint8_t>(payload.size() >> shift));
    }
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(WebSocketUrl, AddressesSplitIntoHostPortAndTarget) {
    struct Case {
        std::string url;
        bool secure;
        std::string host;
        int port;
        std::string host_header;
        std::string target;
    };
    // The default port fills in 443 or 80 and stays out of the Host value. A query without a path
    // gets a slash before it, the fragment is dropped, and an IPv6 address loses its brackets in
    // the host but keeps them in the Host value.
    const Case cases[] = {
        {"ws://127.0.0.1:9005/?token=a", false, "127.0.0.1", 9005, "127.0.0.1:9005", "/?token=a"},
        {"WSS://example.org", true, "example.org", 443, "example.org", "/"},
        {"ws://h?x=1#frag", false, "h", 80, "h", "/?x=1"},
        {"ws://[::1]:81/r", false, "::1", 81, "[::1]:81", "/r"},
    };
    for (const Case& c : cases) {
        Result<WebSocketUrl> url = parse_websocket_url(c.url);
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
        // The refusals in turn: a foreign scheme, an empty host, port 0, a port above 65535, user
        // information, and a bracket that is never closed.
        Result<WebSocketUrl> url = parse_websocket_url(bad);
        ASSERT_FALSE(url.ok()) << bad;
        EXPECT_EQ(url.error().find("SECRET"), std::string::npos) << url.error();
    }
}

TEST(WebSocketUrl, LoopbackHosts) {
    for (const char* host : {"localhost", "127.0.0.1", "127.200.3.4", "::1"})
        EXPECT_TRUE(is_loopback_host(host)) << host;
    // "127.0.0" has only three parts and "127.0.0.1.evil" merely begins like a loopback address,
    // so a prefix comparison would wrongly accept them.
    for (const char* host : {"example.org", "128.0.0.1", "127.0.0", "127.0.0.1.evil", "10.0.0.1"})
        EXPECT_FALSE(is_loopback_host(host)) << host;
}

TEST(WebSocketHandshake, RequestAcceptKeyAndAnswerCheck) {
    Result<WebSocketUrl> url = parse_websocket_url("ws://server.example.com:8080/chat?x=1");
    ASSERT_TRUE(url.ok());
    // This key and the accept value below are the worked example of RFC 6455: SHA-1 over the key
    // and the protocol's fixed GUID, in base64.
    const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
    EXPECT_EQ(handshake_request(*url, key),
              "GET /chat?x=1 HTTP/1.1\r\nHost: server.example.com:8080\r\nUpgrade: websocket\r\n"
              "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
              "Sec-WebSocket-Version: 13\r\n\r\n");
    EXPECT_EQ(accept_key_for(key), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");

    // Header names and the upgrade token differ in case from the request, and Connection holds a
    // list, so the check must ignore case and look for the token among several.
    const std::string good =
        "HTTP/1.1 101 Switching Protocols\r\nupgrade: WebSocket\r\nConnection: keep-alive, "
        "Upgrade\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
    EXPECT_TRUE(check_handshake_response(good, key).ok());
    // The third answer has the right accept value but no Upgrade header, and the fourth fails by
    // its accept value alone, so each check is seen to work by itself.
    const std::pair<std::string, std::string> bad[] = {
        {"HTTP/1.1 404 Not Found\r\n\r\n", "the server answered HTTP 404"},
        {"SSH-2.0\r\n\r\n", "the server's answer is not HTTP"},
        {"HTTP/1.1 101 OK\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
         "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
         "the server did not upgrade to WebSocket"},
        {"HTTP/1.1 101 OK\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
         "wrong=\r\n\r\n",
         "the server's Sec-WebSocket-Accept does not match"},
    };
    for (const auto& [answer, error] : bad) {
        Status checked = check_handshake_response(answer, key);
        ASSERT_FALSE(checked.ok()) << answer;
        EXPECT_EQ(checked.error(), error);
    }
}

TEST(WebSocketFrames, ClientFramesAreMaskedWithEachLengthForm) {
    // Four different mask bytes make a wrong position in the mask show up in the result.
    const std::array<std::uint8_t, 4> mask{1, 2, 3, 4};
    const Bytes small = encode_client_frame(Opcode::Text, text("Hi"), mask);
    // 0x81 is FIN with the text opcode; 0x82 is the mask flag with length 2. The mask goes out in
    // clear before the payload it is XORed into.
    EXPECT_EQ(small, (Bytes{0x81, 0x82, 1, 2, 3, 4, 'H' ^ 1, 'i' ^ 2}));
    // These sizes lie on both sides of the two places where the length form changes.
    for (const std::size_t size : {125u, 126u, 65535u, 65536u}) {
        const Bytes payload(size, 0xAB);
        const Bytes frame = encode_client_frame(Opcode::Binary, payload, mask);
        // The header without its mask takes 2, 4 or 10 bytes, so a 65536-byte payload makes a
        // frame of 10 + 4 + 65536 = 65550 bytes.
        const std::size_t header = size < 126 ? 2 : size <= 0xFFFF ? 4 : 10;
        ASSERT_EQ(frame.size(), header + 4 + size) << size;
        EXPECT_EQ(frame[0], 0x82);
        EXPECT_EQ(frame[1] & 0x80, 0x80);
        EXPECT_EQ(frame[1] & 0x7F, size < 126 ? size : size <= 0xFFFF ? 126 : 127);
        // The mask repeats every four payload bytes: for size 126 the last index is 125, 125 % 4
        // is 1, and the byte is 0xAB ^ 2 = 0xA9.
        EXPECT_EQ(frame.back(), 0xAB ^ mask[(size - 1) % 4]);
    }
}

TEST(WebSocketFrames, DecoderAssemblesMessagesAcrossReadsAndFragments) {
    FrameDecoder decoder;
    Bytes stream = server_frame(0x01, text("Hel"));         // text, not final
    const Bytes ping = server_frame(0x89, text("p"));       // a ping in between
    const Bytes rest = server_frame(0x80, text("lo"));      // final continuation
    const Bytes big = server_frame(0x82, Bytes(70000, 7));  // 64-bit length form
    stream.insert(stream.end(), ping.begin(), ping.end());
    stream.insert(stream.end(), rest.begin(), rest.end());
    stream.insert(stream.end(), big.begin(), big.end());
    std::vector<ServerMessage> got;
    // One byte at a time: every split point must work.
    for (const std::uint8_t byte : stream) {
        decoder.feed(std::span(&byte, 1));
        // A good result holding an empty optional means more bytes are needed, so the inner loop
        // drains what is complete before the next byte goes in.
        for (;;) {
            Result<std::optional<ServerMessage>> message = decoder.next();
            ASSERT_TRUE(message.ok()) << message.error();
            if (!*message) break;
            got.push_back(std::move(**message));
        }
    }
    ASSERT_EQ(got.size(), 3u);
    // The ping comes out first although the text began earlier, because the text is complete only
    // with its final continuation. The ping must not disturb the fragments gathered so far.
    EXPECT_EQ(got[0].opcode, Opcode::Ping);
    EXPECT_EQ(got[1].opcode, Opcode::Text);
    EXPECT_EQ(got[1].payload, text("Hello"));
    EXPECT_EQ(got[2].opcode, Opcode::Binary);
    EXPECT_EQ(got[2].payload.size(), 70000u);
}

TEST(WebSocketFrames, DecoderRefusesProtocolFaultsAndStaysFailed) {
    // The length bytes read 0x7FFFFFFF and no payload follows, so the refusal has to come from the
    // header alone, without waiting for the data.
    Bytes huge{0x82, 127, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};  // 2 GiB announced
    // 0xC1 sets a reserved bit beside FIN, and 0x83 carries the unassigned opcode 3. Control
    // frames may hold at most 125 bytes, so 126 is one too many. In the UTF-8 case 0xC3 needs a
    // continuation byte, which 0x28 is not.
    const std::pair<Bytes, std::string> cases[] = {
        {{0x81, 0x81, 0, 0, 0, 0, 'x'}, "masked frame from the server"},
        {{0xC1, 0x00}, "reserved bits set in a frame"},
        {{0x83, 0x00}, "unknown frame opcode"},
        {{0x09, 0x00}, "invalid control frame"},  // a ping without FIN
        {server_frame(0x89, Bytes(126, 0)), "invalid control frame"},
        {{0x80, 0x00}, "continuation frame without a message"},
        {[] {
             Bytes b = server_frame(0x01, text("a"));
             const Bytes again = server_frame(0x81, text("b"));
             b.insert(b.end(), again.begin(), again.end());
             return b;
         }(),
         "new message inside a fragmented one"},
        {server_frame(0x81, Bytes{0xC3, 0x28}), "text message is not valid UTF-8"},
        {huge, "frame too large"},
    };
    for (const auto& [bytes, error] : cases) {
        FrameDecoder decoder;
        decoder.feed(bytes);
        Result<std::optional<ServerMessage>> message = decoder.next();
        ASSERT_FALSE(message.ok()) << error;
        EXPECT_EQ(message.error(), error);
        // This frame is valid by itself, so an error here shows that the decoder keeps its failure
        // and does not pick the stream up again.
        decoder.feed(server_frame(0x81, text("ok")));
        EXPECT_FALSE(decoder.next().ok()) << error;
    }
}

}  // namespace
}  // namespace velto::core::ws
