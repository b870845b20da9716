// The sync thread's step: room messages change the NetState, commands are answered (never
// executed) and the end of the connection is seen.
#include <gtest/gtest.h>

#include "veltocore/channels/message_frame.hpp"
#include "veltocore/net/net_sync.hpp"
#include "veltogfx_protocol/gfx_proto.hpp"

namespace velto::core {
namespace {

// Feeds single items to apply_remote_item without a thread or a connection, and keeps whatever it
// wants to send back.
struct SyncRig {
    // The fields must be in the config before NetState is constructed, so a lambda called on the
    // spot builds it inside the member's initializer.
    NetState net{[] {
        NetConfig config = NetConfig::make("remote", 4);
        config.player_fields = {{"score", NetFieldType::Integer}, {"title", NetFieldType::Text}};
        return config;
    }()};
    // Encoded reply frames in the order they were handed over, one entry for each reply.
    std::vector<std::vector<std::uint8_t>> replies;

    // The result tells whether to go on: true for each message and command tried here, false once
    // the connection has ended.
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
    // The slot number is cut to eight bits: 257 - 256 = 1, so the player joins slot 1, where the
    // checks below look for "Ann".
    EXPECT_TRUE(rig.text(R"({"type":"net_player_joined","slot":257,"name":"Ann"})"));
    EXPECT_TRUE(rig.text(R"({"type":"net_player_joined","slot":2,"name":"Bo"})"));
    EXPECT_TRUE(rig.text(R"({"type":"net_host_changed","new_host_slot":1})"));
    // One update carries two players. The first sets two configured fields and one that is not,
    // which is dropped without losing the others. The second has no slot, and its true is stored
    // in an Integer field as 1.
    EXPECT_TRUE(
        rig.text(R"({"type":"net_state_update","players":[{"slot":1,"custom_data":)"
                 R"({"SCORE":10,"title":"blue","lives":3}},{"custom_data":{"score":true}}]})"));
    EXPECT_TRUE(rig.text(R"({"type":"net_player_left","slot":2})"));
    // Text that cannot be parsed is passed over and must not end the loop.
    EXPECT_TRUE(rig.text("garbage"));
    EXPECT_TRUE(rig.text(R"({"type":"net_joined","slot":3})"));  // means nothing now

    EXPECT_EQ(rig.net.player(1)->name, "Ann");
    EXPECT_TRUE(rig.net.player(1)->is_host);
    EXPECT_EQ(rig.net.player(1)->data.get("SCORE")->display(), "10");
    EXPECT_EQ(rig.net.player(1)->data.get("TITLE")->display(), "blue");
    EXPECT_FALSE(rig.net.player(1)->data.get("LIVES").has_value());   // not a configured field
    EXPECT_EQ(rig.net.player(0)->data.get("SCORE")->display(), "1");  // no slot: slot 0
    EXPECT_FALSE(rig.net.player(2)->connected);
    // The net_joined message named slot 3 but adds no player there.
    EXPECT_FALSE(rig.net.player(3).has_value());
    // Slots 0 and 1 are connected. Slot 2 still has a record after leaving but no longer counts.
    EXPECT_EQ(rig.net.connected_count(), 2u);
    EXPECT_TRUE(rig.replies.empty());
}

TEST(NetSync, CommandsAreAnsweredOnlyWhenAskedAndDisconnectEnds) {
    SyncRig rig;
    // The braces hold the command, its id and whether the sender wants a reply.
    EXPECT_TRUE(rig.apply(remote::Graphics{gfxproto::CreateWindow{}, 11, true}));
    // No reply is wanted here, so id 12 must not turn up among the replies.
    EXPECT_TRUE(rig.apply(remote::Graphics{gfxproto::Cls{}, 12, false}));
    EXPECT_TRUE(rig.apply(remote::Audio{audioproto::StopAll{}, 13, true}));
    // Stops the test on a wrong count, since the next lines index the first two replies.
    ASSERT_EQ(rig.replies.size(), 2u);
    const std::optional<MessageFrame> first = decode_frame(rig.replies[0]);
    const std::optional<MessageFrame> second = decode_frame(rig.replies[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->flags, frame_flag::reply);
    EXPECT_EQ(first->kind, frame_kind::graphics);
    // A reply repeats the id of its command, which is how the sender can match the two.
    EXPECT_EQ(first->id, 11u);
    EXPECT_EQ(second->kind, frame_kind::audio);
    EXPECT_EQ(second->id, 13u);
    // The false result is what ends the loop that applies the items.
    EXPECT_FALSE(rig.apply(remote::Disconnected{}));
}

// A room of 4 has the slots 0 to 3. The cases try 4, the first one outside, and numbers far beyond
// it, over all four messages that name a slot.
TEST(NetSync, SlotsOutsideTheRoomAreRefusedWithAWarning) {
    struct Case {
        std::string message;
        std::string warning;
    };
    const Case cases[] = {
        {R"({"type":"net_player_joined","slot":255,"name":"X"})",
         "[remote] Warning: Ignoring net_player_joined: slot 255 is outside a room of 4\n"},
        {R"({"type":"net_host_changed","new_host_slot":200})",
         "[remote] Warning: Ignoring net_host_changed: host slot 200 is outside a room of 4\n"},
        {R"({"type":"net_player_left","slot":4})",
         "[remote] Warning: Ignoring net_player_left: slot 4 is outside a room of 4\n"},
        {R"({"type":"net_state_update","players":[{"slot":9,"custom_data":{"score":1}}]})",
         "[remote] Warning: Ignoring net_state_update for slot 9, outside a room of 4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SyncRig rig;
        rig.net.add_player(0, "Me");
        rig.net.set_host(0);
        // Takes the events of the set-up first, so that the check at the end covers only what the
        // refused message may have logged.
        const std::size_t events = rig.net.take_player_events(0).size();
        ::testing::internal::CaptureStderr();
        // A refused slot is no reason to leave the room, so the result is still true.
        EXPECT_TRUE(rig.text(c.message));
        // The whole captured output is compared, so a second warning or a missing line end would
        // fail too.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warning);
        EXPECT_EQ(rig.net.host_slot(), std::uint8_t{0});
        EXPECT_EQ(rig.net.connected_count(), 1u);
        // The number of events taken during set-up is printed if this fails.
        EXPECT_TRUE(rig.net.take_player_events(0).empty()) << events;
    }
    // The last slot of the room is inside it.
    SyncRig rig;
    EXPECT_TRUE(rig.text(R"({"type":"net_player_joined","slot":3,"name":"Last"})"));
    EXPECT_TRUE(rig.net.player(3).has_value());
}

TEST(NetSync, TheServersWordOnTheHostIsLoggedForTheRoutinesWhenItChangesTheHost) {
    SyncRig rig;
    rig.net.add_player(1, "A");
    rig.net.add_player(2, "B");
    (void)rig.net.take_player_events(1);
    EXPECT_TRUE(rig.text(R"({"type":"net_host_changed","new_host_slot":1})"));
    EXPECT_TRUE(rig.text(R"({"type":"net_host_changed","new_host_slot":1})"));  // no change
    EXPECT_TRUE(rig.text(R"({"type":"net_host_changed","new_host_slot":2})"));
    // Three messages give two events: from no host to 1, nothing for 1 again, then from 1 to 2.
    const std::vector<NetPlayerEvent> expected = {net_event::HostChanged{1},
                                                  net_event::HostChanged{2}};
    EXPECT_EQ(rig.net.take_player_events(1), expected);
    // The flag has to move with the host, so that at most one of the two players carries it.
    EXPECT_FALSE(rig.net.player(1)->is_host);
    EXPECT_TRUE(rig.net.player(2)->is_host);
}

TEST(NetSync, ADisconnectIsOneLineWithTheCodeAndReason) {
    struct Case {
        // Filled in the order close code, reason given by the server, and error text of the
        // connection.
        remote::Disconnected end;
        std::string line;
        bool normal;
    };
    // An empty reason leaves out the colon for code 1000, while 1006 gets "no close message"
    // instead. An error text takes the place of the code. In the last row the newline and the
    // escape character each become a question mark, so text from the server cannot break the line
    // or control the terminal; the printable "[2J" stays.
    const Case cases[] = {
        {{1001, "server shutting down for maintenance", ""},
         "[remote] Server disconnected (code 1001: server shutting down for maintenance)",
         false},
        {{1000, "", ""}, "[remote] Server disconnected (code 1000)", true},
        {{1006, "", ""}, "[remote] Server disconnected (code 1006: no close message)", false},
        {{1006, "", "Connection reset"},
         "[remote] Server disconnected (WebSocket error: "
         "Connection reset)",
         false},
        {{4000, "line\nbreak\x1b[2J", ""},
         "[remote] Server disconnected (code 4000: line?break?[2J)",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(disconnect_line(c.end), c.line);
        // Of the codes tried only 1000 counts as a normal end; 1001 does not, although the server
        // gave a reason.
        EXPECT_EQ(c.end.normal(), c.normal) << c.line;
    }
    // A reason of 300 characters is cut to its first 200, and three dots mark the cut.
    EXPECT_EQ(disconnect_line({4000, std::string(300, 'x'), ""}),
              "[remote] Server disconnected (code 4000: " + std::string(200, 'x') + "...)");
}

}  // namespace
}  // namespace velto::core
