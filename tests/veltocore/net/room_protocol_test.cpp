// The room protocol as the client reads and writes it: the connection address with its encoded
// query, the "ready" text, the server's messages with their defaults and low-byte slots, custom
// data values, and which commands get a reply frame.
#include <gtest/gtest.h>

#include "veltoaudio_protocol/audio_proto.hpp"
#include "veltocore/channels/message_frame.hpp"
#include "veltocore/net/room_protocol.hpp"
#include "veltogfx_protocol/gfx_proto.hpp"

namespace velto::core {
namespace {

// An absent token or name leaves its parameter out, while an empty one is still written, as in
// "?token=&name=".
struct UrlCase {
    std::string url;
    std::optional<std::string> token;
    std::optional<std::string> name;
    std::string expected;
};

TEST(RoomUrl, BareHostsGainARootAndParametersAreEncoded) {
    const UrlCase cases[] = {
        {"ws://127.0.0.1:9005", "abc", "Ann", "ws://127.0.0.1:9005/?token=abc&name=Ann"},
        {"ws://h:1/room?x=1", std::nullopt, "Bo", "ws://h:1/room?x=1&name=Bo"},
        {"ws://h:1", std::nullopt, std::nullopt, "ws://h:1/"},
        {"ws://h:1/path", std::nullopt, std::nullopt, "ws://h:1/path"},
        {"ws://h:1?x=1", "t", std::nullopt, "ws://h:1?x=1&token=t"},
        // "&" and "=" cannot add or change parameters; unreserved characters stay.
        {"ws://h:1", "a.b_c-d~e", "x&token=evil",
         "ws://h:1/?token=a.b_c-d~e&name=x%26token%3Devil"},
        {"ws://h:1", std::nullopt, "Zoë /+%", "ws://h:1/?name=Zo%C3%AB%20%2F%2B%25"},
        {"ws://h:1", "", "", "ws://h:1/?token=&name="},
    };
    for (const UrlCase& c : cases) {
        EXPECT_EQ(room_url(c.url, c.token, c.name), c.expected) << c.url;
        // The log never shows what was added.
        EXPECT_EQ(room_url_for_log(c.url), room_url(c.url, std::nullopt, std::nullopt)) << c.url;
    }
}

TEST(RoomUrl, OnlyPlainConnectionsToOtherMachinesAreUnencrypted) {
    EXPECT_TRUE(travels_unencrypted("ws://example.org:9005"));
    EXPECT_TRUE(travels_unencrypted("ws://10.1.2.3/room"));
    EXPECT_FALSE(travels_unencrypted("wss://example.org"));
    EXPECT_FALSE(travels_unencrypted("ws://127.0.0.1:9005"));
    EXPECT_FALSE(travels_unencrypted("ws://localhost"));
    EXPECT_FALSE(travels_unencrypted("ws://[::1]:1"));
}

TEST(RoomReady, MembersInByteOrderAndAbsentValuesNull) {
    EXPECT_EQ(ready_message(std::nullopt, std::nullopt, std::nullopt),
              R"({"cache_manifest":null,"cart_game_id":null,"cart_version":null,"type":"ready"})");
    // The manifest comes in as JSON text and goes out as a nested object, not as a quoted string,
    // so its own members are sorted as well: b, a becomes a, b.
    EXPECT_EQ(
        ready_message(R"({"b":1,"a":2})", "game", "1.0"),
        R"({"cache_manifest":{"a":2,"b":1},"cart_game_id":"game","cart_version":"1.0","type":"ready"})");
}

// The numbers are what the parser should deliver after its defaults and the cut to one byte, not
// what the text says.
struct JoinCase {
    std::string text;
    int slot;
    int max_players;
};

// 258 is 256 + 2, so it becomes slot 2. The cut applies to whole numbers from 0 up: a negative, a
// fraction, a string or a number too large for an integer counts as missing, so -1 gives slot 0
// and not 255. Slot 260 becomes 4 in a room of 4, which the parser lets through; outside_room is
// what judges the range.
TEST(RoomMessages, JoinedSlotsKeepTheirLowByteAndMissingNumbersDefault) {
    const JoinCase cases[] = {
        {R"({"type":"net_joined"})", 0, 4},
        {R"({"type":"net_joined","slot":258,"max_players":8})", 2, 8},
        {R"({"type":"net_joined","slot":260})", 4, 4},
        {R"({"type":"net_joined","slot":-1,"max_players":-2})", 0, 4},
        {R"({"type":"net_joined","slot":1.5,"max_players":"6"})", 0, 4},
        {R"({"type":"net_joined","slot":99999999999999999999999})", 0, 4},
        {R"({"slot":3,"type":"net_joined","extra":[1,{}]})", 3, 4},
    };
    for (const JoinCase& c : cases) {
        const std::optional<RoomMessage> message = parse_room_message(c.text);
        // The alternative is checked first because std::get throws on any other one, which would
        // end the test without showing the text.
        ASSERT_TRUE(message && std::holds_alternative<room::Joined>(*message)) << c.text;
        EXPECT_EQ(std::get<room::Joined>(*message).slot, c.slot) << c.text;
        EXPECT_EQ(std::get<room::Joined>(*message).max_players, c.max_players) << c.text;
    }
}

TEST(RoomMessages, AnythingButAKnownTypedObjectIsDropped) {
    // As many brackets close as open, so this is well-formed JSON under a known type: the depth
    // alone gets it dropped.
    const std::string nested_deep = std::string(200, '[') + std::string(200, ']');
    for (const std::string& text : std::vector<std::string>{
             "", "not json", "[]", "42", R"("net_joined")", R"({"type":5})", R"({"type":"other"})",
             R"({"kind":"net_joined"})", R"({"type":"net_joined")",
             R"({"type":"net_error","deep":)" + nested_deep + "}"}) {
        EXPECT_FALSE(parse_room_message(text).has_value()) << text;
    }
}

// The error's text is the entire object written anew, without the spaces and with sorted members,
// not just the "message" member "bad".
TEST(RoomMessages, ErrorsKeepTheWholeMessageAsCompactSortedJson) {
    const auto message =
        parse_room_message(R"({ "type" : "net_error", "message": "bad", "code": 7 })");
    ASSERT_TRUE(message && std::holds_alternative<room::Error>(*message));
    EXPECT_EQ(std::get<room::Error>(*message).message,
              R"({"code":7,"message":"bad","type":"net_error"})");
    EXPECT_TRUE(
        std::holds_alternative<room::RoomFull>(*parse_room_message(R"({"type":"net_room_full"})")));
}

// A member of the wrong type does not drop the message: a name of 5 reads as an empty name, and
// the missing slot as 0.
TEST(RoomMessages, PlayerEventsReadTheirMembersWithDefaults) {
    const auto joined =
        parse_room_message(R"({"type":"net_player_joined","slot":259,"name":"Eve"})");
    EXPECT_EQ(std::get<room::PlayerJoined>(*joined).slot, 3);
    EXPECT_EQ(std::get<room::PlayerJoined>(*joined).name, "Eve");
    const auto nameless = parse_room_message(R"({"type":"net_player_joined","name":5})");
    EXPECT_EQ(std::get<room::PlayerJoined>(*nameless).slot, 0);
    EXPECT_EQ(std::get<room::PlayerJoined>(*nameless).name, "");
    EXPECT_EQ(
        std::get<room::PlayerLeft>(*parse_room_message(R"({"type":"net_player_left","slot":2})"))
            .slot,
        2);
    // The host's slot has its own member name but the same cut: 513 is 2 * 256 + 1, so slot 1.
    EXPECT_EQ(std::get<room::HostChanged>(
                  *parse_room_message(R"({"type":"net_host_changed","new_host_slot":513})"))
                  .slot,
              1);
}

// Booleans become 1 and 0. Null, arrays and objects keep their names with INTEGER 0 instead of
// being left out. 18446744073709551615 is above the signed 64-bit range and becomes a FLOAT.
TEST(RoomMessages, CustomDataBecomesBasicValuesInNameOrder) {
    const auto message = parse_room_message(
        R"({"type":"net_state_update","players":[7,{"custom_data":{"score":10,"name":"blue",)"
        R"("alive":true,"dead":false,"pos":[1,2],"obj":{},"none":null,"neg":-5,"f":1.5,)"
        R"("big":18446744073709551615}},{"slot":2,"custom_data":"x"}]})");
    ASSERT_TRUE(message && std::holds_alternative<room::StateUpdate>(*message));
    const auto& players = std::get<room::StateUpdate>(*message).players;
    ASSERT_EQ(players.size(), 2u);  // the element that is not an object is skipped
    EXPECT_EQ(players[0].slot, 0);  // no "slot": slot 0
    std::vector<std::string> shown;
    for (const auto& [key, value] : players[0].custom)
        shown.push_back(key + "=" + std::string(value.type_name()) + ":" + value.display());
    // The members were sent as score, name, alive and so on, so this list also proves the sorting.
    // The text for "big" comes from Value itself, which keeps the test independent of how large
    // floats are displayed.
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "alive=INTEGER:1",
                         "big=FLOAT:" + Value::from_float(18446744073709551615.0).display(),
                         "dead=INTEGER:0", "f=FLOAT:1.5", "name=STRING:blue", "neg=INTEGER:-5",
                         "none=INTEGER:0", "obj=INTEGER:0", "pos=INTEGER:0", "score=INTEGER:10"}));
    EXPECT_EQ(players[1].slot, 2);
    // Custom data that is not an object leaves the player in the list, with no values.
    EXPECT_TRUE(players[1].custom.empty());
}

std::vector<std::uint8_t> graphics_frame(std::uint8_t flags, std::uint32_t id,
                                         const gfxproto::GfxCommand& command) {
    return encode_frame(flags, frame_kind::graphics, id, gfxproto::encode_gfx_command(command));
}

// The reply repeats the command's kind and id, and 0xFFFFFFFF shows that all 32 bits of the id
// survive. CreateWindow is answered with Ready, Cls with Ack. Without the reply_wanted flag there
// is no reply for either kind.
TEST(RemoteFrames, CommandsThatAskAreAnsweredOnceWithTheirId) {
    struct Case {
        std::vector<std::uint8_t> frame;
        std::optional<std::vector<std::uint8_t>> reply;
    };
    const gfxproto::GfxEvent ready = gfxproto::event::Ready{};
    const gfxproto::GfxEvent ack = gfxproto::event::Ack{};
    const Case cases[] = {
        {graphics_frame(frame_flag::reply_wanted, 77, gfxproto::CreateWindow{}),
         encode_frame(frame_flag::reply, frame_kind::graphics, 77,
                      gfxproto::encode_gfx_event(ready))},
        {graphics_frame(frame_flag::reply_wanted, 0xFFFFFFFF, gfxproto::Cls{}),
         encode_frame(frame_flag::reply, frame_kind::graphics, 0xFFFFFFFF,
                      gfxproto::encode_gfx_event(ack))},
        {graphics_frame(0, 5, gfxproto::Cls{}), std::nullopt},
        {encode_frame(frame_flag::reply_wanted, frame_kind::audio, 9,
                      audioproto::encode_audio_command(audioproto::StopAll{})),
         encode_frame(frame_flag::reply, frame_kind::audio, 9,
                      std::vector<std::uint8_t>{0x0A, 0x00})},
        {encode_frame(0, frame_kind::audio, 9,
                      audioproto::encode_audio_command(audioproto::StopAll{})),
         std::nullopt},
    };
    for (const Case& c : cases) {
        // The reply is built from the decoded message, not from the raw frame, so decoding has to
        // carry the id and the reply flag along.
        const std::optional<RemoteIncoming> incoming = decode_remote_binary(c.frame);
        ASSERT_TRUE(incoming.has_value());
        EXPECT_EQ(reply_frame_for(*incoming), c.reply);
    }
}

// The purchase frame holds a valid graphics command, so its kind alone rules it out. The frames
// ask for a reply, yet nothing decoded means there is nothing to pass to reply_frame_for.
TEST(RemoteFrames, OtherKindsAndBrokenPayloadsGiveNothing) {
    const std::vector<std::uint8_t> garbage{0xFF, 0xFF, 0xFF};
    const std::vector<std::vector<std::uint8_t>> frames = {
        encode_frame(frame_flag::reply_wanted, frame_kind::purchase, 1,
                     gfxproto::encode_gfx_command(gfxproto::Cls{})),
        encode_frame(frame_flag::reply_wanted, frame_kind::graphics, 1, garbage),
        encode_frame(frame_flag::reply_wanted, frame_kind::audio, 1, garbage),
        encode_frame(frame_flag::reply_wanted, frame_kind::graphics, 1, {}),  // no command
        {1, 1, 0, 0},
    };
    for (const auto& frame : frames) EXPECT_FALSE(decode_remote_binary(frame).has_value());
    EXPECT_FALSE(reply_frame_for(remote::Text{"x"}).has_value());
}

// Slots count from 0, so a room of 4 holds 0 to 3, and slot 254 is the last in a room of 255. A
// join without max_players is judged against the default 4. An empty result means the message is
// accepted; otherwise it is the reason for the refusal.
TEST(RoomLimits, MessagesNamingSlotsTheRoomCannotHoldAreRefused) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {R"({"type":"net_joined","slot":3,"max_players":4})", std::nullopt},
        {R"({"type":"net_joined","slot":255})", "net_joined: slot 255 is outside a room of 4"},
        {R"({"type":"net_joined","slot":0,"max_players":0})", "net_joined: a room of 0 players"},
        {R"({"type":"net_joined","slot":254,"max_players":255})", std::nullopt},
        {R"({"type":"net_host_changed","new_host_slot":200})",
         "net_host_changed: host slot 200 is outside a room of 8"},
        {R"({"type":"net_player_joined","slot":7})", std::nullopt},
        {R"({"type":"net_player_left","slot":8})",
         "net_player_left: slot 8 is outside a room of 8"},
        {R"({"type":"net_room_full"})", std::nullopt},
    };
    for (const auto& [text, refusal] : cases) {
        const std::optional<RoomMessage> message = parse_room_message(text);
        // Even the refused messages parse, so a parsed slot is not yet known to fit the room.
        ASSERT_TRUE(message) << text;
        // A "net_joined" is judged by its own room size, every other message by the room's (8).
        EXPECT_EQ(outside_room(*message, 8), refusal) << text;
    }
}

}  // namespace
}  // namespace velto::core
