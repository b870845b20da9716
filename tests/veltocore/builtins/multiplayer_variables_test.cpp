// ME, PLAYERS and VELTONET over a network state, and their answers in a run without one.
#include <algorithm>

#include "../eval/tree_fixture.hpp"
#include "veltocore/net/net_state.hpp"

namespace velto::core::test {
namespace {

// "KIND display" of an object's member, or "missing".
std::string member_of(const Value& object, std::string_view key) {
    // ME and PLAYERS can be a plain Integer 0, so a value that is no object becomes text that
    // fails the comparison instead of being opened as one.
    if (!object.is_object()) return "not an object: " + object.display();
    const auto found = object.as_object().get(key);
    if (!found) return "missing";
    return std::string(found->type_name()) + " " + found->display();
}

std::vector<std::string> keys_of(const Value& object) {
    // Sorted, so that callers compare which members exist and not the order they were inserted in.
    std::vector<std::string> keys = object.as_object().keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

class MultiplayerVariables : public TreeTest {};

TEST_F(MultiplayerVariables, ALocalRunAnswersAsAGameOutsideARoom) {
    EXPECT_EQ(shown(var("ME")), "INTEGER 0");
    EXPECT_EQ(shown(var("PLAYERS")), "INTEGER 0");
    // Outside a room VELTONET is still an object, with CONNECTED as its one member, so a program
    // can ask for that member in either kind of run. ME and PLAYERS are plain zeros.
    const Value room = eval(var("VELTONET"));
    EXPECT_EQ(keys_of(room), std::vector<std::string>{"CONNECTED"});
    EXPECT_EQ(shown(member(var("VELTONET"), "CONNECTED")), "INTEGER 0");
    // Reading these names without a network must not report an error.
    EXPECT_TRUE(messages().empty());
}

TEST_F(MultiplayerVariables, ObjectsReflectTheRoom) {
    NetConfig config = NetConfig::make("remote", 4);
    // Only fields declared here can be set on a player. They are declared in lower case but appear
    // in ME as SCORE and TITLE, and a field nobody has set is still present.
    config.player_fields = {{"score", NetFieldType::Integer}, {"title", NetFieldType::Text}};
    auto net = std::make_shared<NetState>(config);
    net->add_player(0, "Ann");
    net->add_player(1, "Bob");
    net->add_player(2, "Cy");
    // Slot 12 tells numeric order from text order: as text, "12" would come before "2" in the key
    // list expected below.
    net->add_player(12, "Dee");
    net->remove_player(1);
    net->set_host(0);
    // The field name matches whatever its case. The two refusals that follow have different
    // causes: "lives" was never declared, and slot 7 has no player.
    EXPECT_TRUE(net->set_player_data(2, "SCORE", Value::from_int(5)));
    EXPECT_FALSE(net->set_player_data(2, "lives", Value::from_int(3)));
    EXPECT_FALSE(net->set_player_data(7, "score", Value::from_int(3)));

    // Both interpreters share one state and differ only in the slot they speak for, so the same
    // room can be read as a present player and as one who has left.
    auto as_cy = Interpreter::create_networked(net, 2, {});
    auto as_bob = Interpreter::create_networked(net, 1, {});
    auto read = [](Interpreter& in, std::string_view name) { return in.get_variable(name); };

    const Value players = read(*as_cy, "PLAYERS");
    // COUNT first, then the players by slot.
    EXPECT_EQ(players.as_object().keys(), (std::vector<std::string>{"COUNT", "0", "2", "12"}));
    // Four players joined and one left, so COUNT is 3 and key "1" is absent.
    EXPECT_EQ(member_of(players, "COUNT"), "INTEGER 3");
    EXPECT_EQ(member_of(players.as_object().get("0").value(), "ISHOST"), "INTEGER 1");

    const Value room = read(*as_cy, "VELTONET");
    const std::pair<std::string_view, std::string_view> room_members[] = {
        {"CONNECTED", "INTEGER 1"}, {"ROOMID$", "STRING remote"}, {"MAXPLAYERS", "INTEGER 4"},
        {"TICKRATE", "INTEGER 20"}, {"PLAYERCOUNT", "INTEGER 3"}, {"TICK", "INTEGER 0"}};
    // The loop below checks only the listed members, so the length is what catches an extra one.
    // ME is checked the same way.
    EXPECT_EQ(room.as_object().len(), std::size(room_members));
    for (const auto& [key, expected] : room_members)
        EXPECT_EQ(member_of(room, key), expected) << key;

    const Value me = read(*as_cy, "ME");
    const std::pair<std::string_view, std::string_view> me_members[] = {
        {"SLOT", "INTEGER 2"},      {"NAME$", "STRING Cy"}, {"ISHOST", "INTEGER 0"},
        {"CONNECTED", "INTEGER 1"}, {"SCORE", "INTEGER 5"}, {"TITLE", "STRING "}};
    // Four fixed members plus one for each of the two declared fields.
    EXPECT_EQ(me.as_object().len(), std::size(me_members));
    for (const auto& [key, expected] : me_members) EXPECT_EQ(member_of(me, key), expected) << key;

    // A snapshot: changing it changes neither the state nor the next read.
    me.as_object().insert("SCORE", Value::from_int(99));
    // ME is read again here rather than taken from the earlier object, which now holds 99.
    EXPECT_EQ(member_of(read(*as_cy, "ME"), "SCORE"), "INTEGER 5");
    // A player who left is nobody.
    EXPECT_EQ(read(*as_bob, "ME").display(), "0");
}

TEST_F(MultiplayerVariables, HostPassesToTheFirstOtherConnectedPlayer) {
    auto net = std::make_shared<NetState>(NetConfig::make("room", 8));
    // The slots join out of order and the host is the first to join, so handing over to slot 1
    // can't be mistaken for the host staying put.
    for (std::uint8_t slot : {3, 1, 5}) net->add_player(slot, "p" + std::to_string(slot));
    net->set_host(3);
    net->remove_player(3);
    EXPECT_EQ(net->host_slot(), std::optional<std::uint8_t>(1));
    // The host is kept both as a slot number and as a flag on each player, and the two must change
    // together. Slot 3 still has a record after leaving, so its flag has to be cleared.
    EXPECT_TRUE(net->player(1)->is_host);
    EXPECT_FALSE(net->player(3)->is_host);
    // Slot 5 leaves first, so the host at slot 1 is the last to go and nobody is left to take
    // over.
    net->remove_player(5);
    net->remove_player(1);
    EXPECT_EQ(net->host_slot(), std::nullopt);
    EXPECT_EQ(net->connected_count(), 0u);
    // With nobody connected the players object still exists and reports a COUNT of 0.
    EXPECT_EQ(member_of(net->players_object(), "COUNT"), "INTEGER 0");
    EXPECT_EQ(net->me_object(5), std::nullopt);
}

}  // namespace
}  // namespace velto::core::test
