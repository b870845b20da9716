// The sync thread's step: room messages change the NetState, commands are answered (never
// executed) and the end of the connection is seen.
#include <gtest/gtest.h>

#include "veltocore/channels/message_frame.hpp"
#include "veltocore/net/net_sync.hpp"
#include "veltogfx_protocol/gfx_proto.hpp"

namespace velto::core {
namespace {

struct SyncRig {
    NetState net{[] {
        NetConfig config = NetConfig::make("remote", 4);
        config.player_fields = {{"score", NetFieldType::Integer}, {"title", NetFieldType::Text}};
        return config;
    }()};
    std::vector<std::vector<std::uint8_t>> replies;

    bool apply(const RemoteIncoming& item) {
        return apply_remote_item(net, item, [this](std::vector<std::uint8_t> frame) {
            replies.push_back(std::move(frame));
        });
    }
    bool text(std::string_view json) { return apply(remote::Text{std::string(json)}); }
};

TEST(NetSync, RoomMessagesChangeTheState) {
    SyncRig rig;
    rig.net.add_player(0, "Me");
    EXPECT_TRUE(rig.text(R"({"type":"net_player_joined","slot":257,"name":"Ann"})"));
    EXPECT_TRUE(rig.text(R"({"type":"net_player_joined","slot":2,"name":"Bo"})"));
    EXPECT_TRUE(rig.text(R"({"type":"net_host_changed","new_host_slot":1})"));
    EXPECT_TRUE(
        rig.text(R"({"type":"net_state_update","players":[{"slot":1,"custom_data":)"
                 R"({"SCORE":10,"title":"blue","lives":3}},{"custom_data":{"score":true}}]})"));
    EXPECT_TRUE(rig.text(R"({"type":"net_player_left","slot":2})"));
    EXPECT_TRUE(rig.text("garbage"));
    EXPECT_TRUE(rig.text(R"({"type":"net_joined","slot":3})"));  // means nothing now

    EXPECT_EQ(rig.net.player(1)->name, "Ann");
    EXPECT_TRUE(rig.net.player(1)->is_host);
    EXPECT_EQ(rig.net.player(1)->data.get("SCORE")->display(), "10");
    EXPECT_EQ(rig.net.player(1)->data.get("TITLE")->display(), "blue");
    EXPECT_FALSE(rig.net.player(1)->data.get("LIVES").has_value());   // not a configured field
    EXPECT_EQ(rig.net.player(0)->data.get("SCORE")->display(), "1");  // no slot: slot 0
    EXPECT_FALSE(rig.net.player(2)->connected);
    EXPECT_FALSE(rig.net.player(3).has_value());
    EXPECT_EQ(rig.net.connected_count(), 2u);
    EXPECT_TRUE(rig.replies.empty());
}

TEST(NetSync, CommandsAreAnsweredOnlyWhenAskedAndDisconnectEnds) {
    SyncRig rig;
    EXPECT_TRUE(rig.apply(remote::Graphics{gfxproto::CreateWindow{}, 11, true}));
    EXPECT_TRUE(rig.apply(remote::Graphics{gfxproto::Cls{}, 12, false}));
    EXPECT_TRUE(rig.apply(remote::Audio{audioproto::StopAll{}, 13, true}));
    ASSERT_EQ(rig.replies.size(), 2u);
    const std::optional<MessageFrame> first = decode_frame(rig.replies[0]);
    const std::optional<MessageFrame> second = decode_frame(rig.replies[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->flags, frame_flag::reply);
    EXPECT_EQ(first->kind, frame_kind::graphics);
    EXPECT_EQ(first->id, 11u);
    EXPECT_EQ(second->kind, frame_kind::audio);
    EXPECT_EQ(second->id, 13u);
    EXPECT_FALSE(rig.apply(remote::Disconnected{}));
}

}  // namespace
}  // namespace velto::core
