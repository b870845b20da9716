// The room state: the event log and its readers, host hand-over, sprite ownership and freeing,
// custom data fields and scroll positions.
#include <gtest/gtest.h>

#include "veltocore/net/net_state.hpp"

namespace velto::core {
namespace {

using net_event::HostChanged;
using net_event::Joined;
using net_event::Left;
using Events = std::vector<NetPlayerEvent>;

// Each reader has its own position in a shared log. Reader 0 takes events along the way, while
// reader 7 asks late and still gets everything from the start, so one reader's taking must not
// remove events for another.
TEST(NetStateEvents, EveryReaderSeesEachEventOnceInOrder) {
    NetState net(NetConfig::make("remote", 4));
    net.add_player(0, "Local");
    // The local player is the first event every reader sees.
    EXPECT_EQ(net.take_player_events(0), (Events{Joined{0, "Local"}}));
    net.add_player(2, "Bo");
    net.add_player(2, "Bo again");  // replacing a player logs a second join
    EXPECT_EQ(net.take_player_events(0), (Events{Joined{2, "Bo"}, Joined{2, "Bo again"}}));
    // Nothing was logged since the last call, so the same reader gets an empty list.
    EXPECT_EQ(net.take_player_events(0), Events{});
    EXPECT_EQ(net.take_player_events(7),
              (Events{Joined{0, "Local"}, Joined{2, "Bo"}, Joined{2, "Bo again"}}));
    net.remove_player(2);
    // The event carries the name the player had on leaving, which is the one from the second join.
    EXPECT_EQ(net.take_player_events(0), (Events{Left{2, "Bo again"}}));
    EXPECT_EQ(net.take_player_events(7), (Events{Left{2, "Bo again"}}));
}

TEST(NetStateEvents, LeavingLogsOnlyForAKnownPlayerWithAName) {
    NetState net(NetConfig::make("remote", 4));
    // The name is empty on purpose: the slot is occupied, but its leaving must not be logged.
    net.add_player(1, "");
    (void)net.take_player_events(0);
    net.remove_player(9);  // nobody there
    net.remove_player(1);  // a player without a name
    EXPECT_EQ(net.take_player_events(0), Events{});
    // Removing a player keeps the record and only marks it as not connected, so player(1) still
    // holds a value to read.
    EXPECT_FALSE(net.player(1)->connected);
}

TEST(NetStateHost, LeavingHostPassesToTheFirstOtherConnectedSlot) {
    NetState net(NetConfig::make("remote", 8));
    // The host will be slot 4, which is neither the lowest nor the highest, so there are
    // candidates on both sides of it.
    for (std::uint8_t slot : {4, 1, 6}) net.add_player(slot, "p" + std::to_string(slot));
    net.set_host(4);
    (void)net.take_player_events(0);
    net.remove_player(4);
    // The leaving is logged before the hand-over. With slot 4 gone, 1 and 6 are still connected
    // and 1 takes over.
    EXPECT_EQ(net.take_player_events(0), (Events{Left{4, "p4"}, HostChanged{1}}));
    EXPECT_EQ(net.host_slot(), std::optional<std::uint8_t>(1));
    EXPECT_TRUE(net.player(1)->is_host);
    EXPECT_FALSE(net.player(6)->is_host);
    // The departed player's record is still readable, so its host flag has to be cleared as well.
    EXPECT_FALSE(net.player(4)->is_host);

    // Slot 6 is not the host, so its leaving logs no hand-over and makes slot 1 the last one
    // connected.
    net.remove_player(6);
    net.remove_player(1);  // the host, with nobody left: no host and no hand-over
    EXPECT_EQ(net.take_player_events(0), (Events{Left{6, "p6"}, Left{1, "p1"}}));
    EXPECT_EQ(net.host_slot(), std::nullopt);
}

TEST(NetStateHost, SetHostRecordsTheSlotEvenWithoutAPlayerThere) {
    NetState net(NetConfig::make("remote", 4));
    net.add_player(0, "a");
    net.set_host(0);
    // Slot 3 is empty. The host slot still moves there, and slot 0 loses its flag, so for now no
    // player carries it.
    net.set_host(3);
    EXPECT_EQ(net.host_slot(), std::optional<std::uint8_t>(3));
    EXPECT_FALSE(net.player(0)->is_host);
    (void)net.take_player_events(0);
    // The server's word is logged for the CALL HOST routines when it changes the host, once.
    net.set_host(0);
    net.set_host(0);
    // The first call moves the host from 3 to 0 and logs it; the second changes nothing and logs
    // nothing.
    EXPECT_EQ(net.take_player_events(0), Events{net_event::HostChanged{0}});
}

TEST(NetStateSprites, OwnershipDecidesWhoControlsASprite) {
    NetState net(NetConfig::make("remote", 4));
    // Nothing owned: everyone controls everything, with or without a slot.
    EXPECT_TRUE(net.may_control_sprite(5, 2));
    EXPECT_TRUE(net.may_control_sprite(5, std::nullopt));
    net.assign_sprite(5, 1);
    net.assign_sprite(9, 1);
    net.assign_sprite(7, 2);
    EXPECT_FALSE(net.may_control_sprite(5, 2));
    EXPECT_TRUE(net.may_control_sprite(5, 1));
    // Without a slot there is nobody to match the owner, so an owned sprite is refused, while an
    // unowned one was allowed above.
    EXPECT_FALSE(net.may_control_sprite(5, std::nullopt));
    EXPECT_TRUE(net.may_control_sprite(6, 2));  // unowned while others are owned
    // Sprite 7 belongs to slot 2 and must not appear among those of slot 1.
    EXPECT_EQ(net.sprite_ids_of_slot(1), (std::vector<std::uint16_t>{5, 9}));
    net.assign_sprite(9, 2);  // a new owner replaces the old
    EXPECT_EQ(net.sprite_owner(9), std::optional<std::uint8_t>(2));
    // Releasing removes the owner altogether; it does not return the sprite to slot 1, which held
    // it before.
    net.release_sprite(9);
    EXPECT_EQ(net.sprite_owner(9), std::nullopt);
}

TEST(NetStateSprites, LeavingFreesTheSlotsSpritesEvenForAnUnknownSlot) {
    NetState net(NetConfig::make("remote", 4));
    for (std::uint16_t id : {10, 11, 12}) net.sprite_world->create_sprite(id, 0, 0, "img", {});
    // Ownership is recorded in two places, the sprite world's claim and the assignment in
    // NetState. The test fills both for sprites 10 and 11, as leaving has to clear up both.
    net.sprite_world->claim_for_player(10, 3);
    net.sprite_world->claim_for_player(11, 3);
    net.assign_sprite(10, 3);
    net.assign_sprite(11, 3);
    // Belongs to another slot, so it has to survive the removal of slot 3 with its owner
    // unchanged.
    net.assign_sprite(12, 1);
    net.remove_player(3);  // slot 3 never joined
    EXPECT_FALSE(net.sprite_world->has_sprite(10));
    EXPECT_FALSE(net.sprite_world->has_sprite(11));
    EXPECT_TRUE(net.sprite_world->has_sprite(12));
    EXPECT_EQ(net.sprite_ids_of_slot(3), std::vector<std::uint16_t>{});
    EXPECT_EQ(net.sprite_owner(12), std::optional<std::uint8_t>(1));
    // The sprites are freed, but nobody had joined in slot 3, so no leaving is logged.
    EXPECT_EQ(net.take_player_events(0), Events{});
}

TEST(NetStateData, FieldsStartAtTheirTypesValueAndOnlyConfiguredKeysStore) {
    NetConfig config = NetConfig::make("remote", 4);
    config.player_fields = {{"score", NetFieldType::Integer}, {"speed", NetFieldType::Float}};
    config.host_fields = {{"level", NetFieldType::Text}, {"time", NetFieldType::Float}};
    NetState net(config);
    // Keys are configured in lower case and read in upper case, so the lookup must not depend on
    // case. A Text field starts as an empty string.
    EXPECT_EQ(net.host_data().get("LEVEL")->display(), "");
    EXPECT_EQ(net.host_data().get("TIME")->type_name(), std::string_view("FLOAT"));
    net.add_player(1, "a");
    EXPECT_EQ(net.player(1)->data.get("SPEED")->type_name(), std::string_view("FLOAT"));
    EXPECT_TRUE(net.set_player_data(1, "SCORE", Value::from_int(7)));
    // Refused because "lives" is not among the configured fields.
    EXPECT_FALSE(net.set_player_data(1, "lives", Value::from_int(1)));
    // The key is fine here, but slot 2 has no player to store it for.
    EXPECT_FALSE(net.set_player_data(2, "score", Value::from_int(1)));
    EXPECT_EQ(net.player(1)->data.get("SCORE")->display(), "7");
    // Joining again starts the data afresh.
    net.add_player(1, "a");
    // The 7 stored above is gone, and the Integer field is back at its starting value 0.
    EXPECT_EQ(net.player(1)->data.get("SCORE")->display(), "0");
}

TEST(NetStateScroll, PositionsAreKeptPerSlotAndLayer) {
    NetState net(NetConfig::make("remote", 4));
    net.set_player_scroll(1, 2, 10, -20);
    // Same slot and layer as the line before, so this position replaces the first one instead of
    // being added to it.
    net.set_player_scroll(1, 2, 11, -21);
    net.set_player_scroll(3, 0, 5, 5);
    EXPECT_EQ(net.player_scroll(1, 2),
              (std::optional<std::pair<std::int32_t, std::int32_t>>(std::pair{11, -21})));
    // A layer that was never set gives an empty optional, not the position 0, 0, even though
    // another layer of the same slot is known.
    EXPECT_EQ(net.player_scroll(1, 0), std::nullopt);
    EXPECT_EQ(net.player_scroll(2, 2), std::nullopt);
}

}  // namespace
}  // namespace velto::core
