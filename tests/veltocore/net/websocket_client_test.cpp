// The WebSocket client over a real socket to the test server on 127.0.0.1 (Node with `ws`):
// messages in both directions (a fragmented text, 200 KB each way), pings, the ways a server
// ends a connection with their codes and reasons, a server that never answers the upgrade (the
// open timeout and a cancelled attempt), extra request headers, a text that is not UTF-8, and a
// close arriving while the client sends.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "../../player/room_server.hpp"
#include "veltocore/net/websocket_client.hpp"

namespace velto::core::ws {
namespace {

using velto::testing::eventually;
using velto::testing::hex;

// What a connection hands its owner, collected from the connection's thread.
struct Received {
    std::mutex mutex;
    std::vector<std::string> texts;
    std::vector<std::vector<std::uint8_t>> binaries;
    std::vector<ConnectionEnd> ends;

    WebSocketHandlers handlers() {
        WebSocketHandlers h;
        h.on_text = [this](std::string text) {
            std::lock_guard lock(mutex);
            texts.push_back(std::move(text));
        };
        h.on_binary = [this](std::vector<std::uint8_t> bytes) {
            std::lock_guard lock(mutex);
            binaries.push_back(std::move(bytes));
        };
        h.on_end = [this](const ConnectionEnd& end) {
            std::lock_guard lock(mutex);
            ends.push_back(end);
        };
        return h;
    }
    template <typename Check>
    bool wait(Check check) {
        return eventually([&] {
            std::lock_guard lock(mutex);
            return check();
        });
    }
};

TEST(WebSocketClient, MessagesBothWaysFragmentsLargeMessagesAndPings) {
    START_ROOM_SERVER(server);
    Received got;
    Result<std::unique_ptr<WebSocketClient>> client =
        WebSocketClient::connect(server.url("/m"), got.handlers());
    ASSERT_TRUE(client.ok()) << client.error();
    ASSERT_TRUE(eventually([&] { return server.saw(R"("target":"/m")"); }));

    server.step(R"({"fragments":["Hel","lo, ","world"]})");
    const std::vector<std::uint8_t> large(200 * 1024, 0x5A);
    server.step(R"({"binary":")" + hex(large) + R"("})");
    server.step(R"({"ping":"are you there"})");
    ASSERT_TRUE(got.wait([&] { return got.texts.size() == 1 && got.binaries.size() == 1; }));
    EXPECT_EQ(got.texts[0], "Hello, world");
    EXPECT_EQ(got.binaries[0], large);
    EXPECT_TRUE(eventually([&] {
        return server.saw(R"("event":"pong","connection":0,)"
                          R"("data":"are you there")");
    }));

    const WebSocketSender sender = (*client)->sender();
    std::vector<std::uint8_t> outgoing(200 * 1024);
    for (std::size_t i = 0; i < outgoing.size(); ++i) outgoing[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(sender.send_binary(outgoing));
    ASSERT_TRUE(sender.send_text("after the large one"));
    ASSERT_TRUE(eventually([&] { return server.saw(R"("data":"after the large one")"); }));
    const std::vector<std::string> binaries = server.binaries();
    ASSERT_EQ(binaries.size(), 1u);
    EXPECT_NE(binaries[0].find(hex(outgoing)), std::string::npos);

    (*client)->close();
    EXPECT_TRUE(eventually([&] { return server.saw(R"("event":"closed")"); }));
    // The owner closed it: it hears of no end, and sending is refused.
    EXPECT_TRUE(got.ends.empty() || got.ends[0].reason == EndReason::Local);
    EXPECT_FALSE(sender.send_text("late"));
}

TEST(WebSocketClient, TheServersEndingArrivesOnceWithItsCodeAndReason) {
    struct Case {
        std::string name;
        std::string step;
        EndReason reason;
        std::uint16_t code;
        std::string close_reason;
    };
    const Case cases[] = {
        {"maintenance", R"({"close":4001,"reason":"server shutting down for maintenance"})",
         EndReason::PeerClosed, 4001, "server shutting down for maintenance"},
        {"normal", R"({"close":1000})", EndReason::PeerClosed, 1000, ""},
        {"dropped", R"({"terminate":true})", EndReason::PeerClosed, kAbnormalClose, ""},
        // A text that is not UTF-8 breaks the protocol: the client ends the connection.
        {"bad text", R"({"text_hex":"c328"})", EndReason::ReadError, 0, ""},
    };
    START_ROOM_SERVER(server);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Received got;
        Result<std::unique_ptr<WebSocketClient>> client =
            WebSocketClient::connect(server.url(), got.handlers());
        ASSERT_TRUE(client.ok()) << client.error();
        server.step(c.step);
        ASSERT_TRUE(got.wait([&] { return !got.ends.empty(); }));
        EXPECT_EQ(got.ends[0].reason, c.reason);
        EXPECT_EQ(got.ends[0].close_code, c.code);
        EXPECT_EQ(got.ends[0].close_reason, c.close_reason);
        EXPECT_TRUE(got.texts.empty());
        client->reset();
        EXPECT_EQ(got.ends.size(), 1u);
    }
}

// A server's close can arrive while the client has messages on their way out: the close is
// the end the owner hears of, with its code, not a failed send.
TEST(WebSocketClient, AServersCloseWhileTheClientSendsIsThatClose) {
    START_ROOM_SERVER(server);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Received got;
        Result<std::unique_ptr<WebSocketClient>> client =
            WebSocketClient::connect(server.url(), got.handlers());
        ASSERT_TRUE(client.ok()) << client.error();
        const WebSocketSender sender = (*client)->sender();
        std::atomic<bool> stop{false};
        std::thread sending([&] {
            while (!stop.load()) {
                (void)sender.send_text("state");
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        server.step(R"({"close":1000})");
        const bool ended = got.wait([&] { return !got.ends.empty(); });
        stop = true;
        sending.join();
        ASSERT_TRUE(ended);
        std::lock_guard lock(got.mutex);
        EXPECT_EQ(got.ends[0].reason, EndReason::PeerClosed) << got.ends[0].error;
        EXPECT_EQ(got.ends[0].close_code, 1000);
    }
}

TEST(WebSocketClient, AServerThatNeverAnswersTheUpgradeTimesOutOrIsGivenUp) {
    START_ROOM_SERVER(server);
    server.step(R"({"silent_upgrades":true})");
    Received got;
    WebSocketOptions options;
    options.open_timeout = std::chrono::milliseconds(300);
    options.server_label = "the test server";
    const auto started = std::chrono::steady_clock::now();
    Result<std::unique_ptr<WebSocketClient>> timed_out =
        WebSocketClient::connect(server.url(), got.handlers(), options);
    ASSERT_FALSE(timed_out.ok());
    EXPECT_EQ(timed_out.error(),
              "the test server did not answer the WebSocket handshake within 300 ms");

    options.open_timeout = std::chrono::minutes(5);
    options.cancelled = [&] {
        return std::chrono::steady_clock::now() - started > std::chrono::milliseconds(600);
    };
    Result<std::unique_ptr<WebSocketClient>> cancelled =
        WebSocketClient::connect(server.url(), got.handlers(), options);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.error(), kConnectCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(server.count(R"("event":"upgrade_ignored")"), 2u);
    // An attempt that failed reports no connection end.
    EXPECT_TRUE(got.ends.empty());
}

TEST(WebSocketClient, ExtraHeadersGoWithTheUpgradeRequest) {
    START_ROOM_SERVER(server);
    Received got;
    WebSocketOptions options;
    options.headers = {{"Authorization", "Bearer abc.def"}};
    Result<std::unique_ptr<WebSocketClient>> client =
        WebSocketClient::connect(server.url(), got.handlers(), options);
    ASSERT_TRUE(client.ok()) << client.error();
    EXPECT_TRUE(eventually([&] { return server.saw(R"("authorization":"Bearer abc.def")"); }));
    client->reset();
    Result<std::unique_ptr<WebSocketClient>> bare =
        WebSocketClient::connect(server.url(), got.handlers());
    ASSERT_TRUE(bare.ok()) << bare.error();
    EXPECT_TRUE(eventually([&] {
        return server.saw(R"("connection":1,"target":"/",)"
                          R"("authorization":null)");
    }));
}

}  // namespace
}  // namespace velto::core::ws
