// The room client over a real socket to the test room server on 127.0.0.1: the request target,
// messages both ways in order (more than the bounded queue holds), a sender that outlives the
// client, and the end of the connection delivered once.
#include <gtest/gtest.h>

#include "../../player/room_server.hpp"
#include "veltocore/channels/message_frame.hpp"
#include "veltocore/net/room_client.hpp"
#include "veltogfx_protocol/gfx_proto.hpp"

namespace velto::core {
namespace {

using velto::testing::eventually;
using velto::testing::hex;

std::optional<RemoteIncoming> next_item(RemoteClient& client) {
    std::optional<RemoteIncoming> item;
    eventually([&] { return (item = client.try_recv()).has_value(); });
    return item;
}

TEST(RoomClient, MessagesTravelBothWaysInOrderAndTheEndComesOnce) {
    START_ROOM_SERVER(server);
    Result<std::unique_ptr<RemoteClient>> connected =
        RemoteClient::connect(server.url("/r?x=1"), "t&k", "N m");
    ASSERT_TRUE(connected.ok()) << connected.error();
    RemoteClient& client = **connected;
    ASSERT_TRUE(
        eventually([&] { return server.saw(R"("target":"/r?x=1&token=t%26k&name=N%20m")"); }));

    // More than the bounded queue between the bridge and the socket holds, from a sender copy.
    const ws::WebSocketSender sender = client.outgoing();
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::uint32_t i = 0; i < 2500; ++i) {
        frames.push_back(
            encode_frame(frame_flag::event, frame_kind::graphics, i,
                         gfxproto::encode_gfx_event(gfxproto::event::KeyDown{"A", 4, 0})));
        ASSERT_TRUE(sender.send_binary(frames.back()));
    }
    client.send_ready();
    ASSERT_TRUE(eventually([&] { return server.binaries().size() == frames.size(); }));
    const std::vector<std::string> got = server.binaries();
    EXPECT_NE(got.front().find(hex(frames.front())), std::string::npos);
    EXPECT_NE(got.back().find(hex(frames.back())), std::string::npos);
    ASSERT_TRUE(eventually([&] { return server.saw(R"(\"type\":\"ready\")"); }));

    server.step(R"({"text":"hello"})");
    server.step(R"({"binary":")" +
                hex(encode_frame(frame_flag::reply_wanted, frame_kind::graphics, 9,
                                 gfxproto::encode_gfx_command(gfxproto::Cls{}))) +
                R"("})");
    server.step(R"({"binary":"0102"})");  // not a frame: dropped
    server.step(R"({"close":1000})");
    std::optional<RemoteIncoming> text = next_item(client);
    ASSERT_TRUE(text && std::holds_alternative<remote::Text>(*text));
    EXPECT_EQ(std::get<remote::Text>(*text).text, "hello");
    std::optional<RemoteIncoming> command = next_item(client);
    ASSERT_TRUE(command && std::holds_alternative<remote::Graphics>(*command));
    EXPECT_EQ(std::get<remote::Graphics>(*command).id, 9u);
    EXPECT_TRUE(std::get<remote::Graphics>(*command).reply_wanted);
    std::optional<RemoteIncoming> end = next_item(client);
    ASSERT_TRUE(end && std::holds_alternative<remote::Disconnected>(*end));
    EXPECT_FALSE(client.try_recv().has_value());
    // The connection is gone: sending is refused, nothing blocks.
    EXPECT_TRUE(eventually([&] { return !sender.send_text("late"); }));
    connected->reset();
    EXPECT_FALSE(sender.send_text("after"));
}

TEST(RoomClient, ClosingTheClientClosesTheConnection) {
    START_ROOM_SERVER(server);
    Result<std::unique_ptr<RemoteClient>> connected =
        RemoteClient::connect(server.url(), std::nullopt, std::nullopt);
    ASSERT_TRUE(connected.ok()) << connected.error();
    ASSERT_TRUE(eventually([&] { return server.saw(R"("target":"/")"); }));
    (*connected)->send_text("bye");
    connected->reset();
    EXPECT_TRUE(eventually([&] { return server.saw(R"("event":"closed")"); }));
    EXPECT_TRUE(server.saw(R"("data":"bye")"));
}

}  // namespace
}  // namespace velto::core
