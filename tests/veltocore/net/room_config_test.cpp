// A remote run's room settings: the server's room size and the data fields of the program's
// VELTONET block, typed by their type names.
#include "veltocore/net/room_config.hpp"
#include "../eval/source_fixture.hpp"

namespace velto::core::test {
namespace {

// The program declares two VELTONET blocks and only the first one's fields are expected, so
// "ignored" must not show up. Type names match in whatever case they are written, and several
// share one field type: INTEGER and LONG give Integer, float, double and Single give Float, String
// gives Text.
TEST(RoomConfig, TheBlocksDataFieldsBecomeTheRoomsFields) {
    const auto program = parse_program(
        "PRINT 1\nVELTONET\nMAX PLAYERS 8\nPLAYER DATA\nscore AS INTEGER\nSpeed AS float\n"
        "tag AS String\nmood AS double\nlast AS Single\nmore AS LONG\nEND PLAYER DATA\n"
        "HOST DATA\nlevel AS STRING\nEND HOST DATA\nEND VELTONET\n"
        "VELTONET\nPLAYER DATA\nignored AS INTEGER\nEND PLAYER DATA\nEND VELTONET\n");
    const NetConfig config = remote_room_config(*program, 3);
    EXPECT_EQ(config.room_id, "remote");
    EXPECT_EQ(config.max_players, 3);  // the server's size, not the block's
    EXPECT_EQ(config.tick_rate, 20);
    using F = NetFieldType;
    // Comparing the whole list pins the order of declaration and the spelling of the names too:
    // "Speed" keeps its capital.
    EXPECT_EQ(config.player_fields, (std::vector<std::pair<std::string, F>>{{"score", F::Integer},
                                                                            {"Speed", F::Float},
                                                                            {"tag", F::Text},
                                                                            {"mood", F::Float},
                                                                            {"last", F::Float},
                                                                            {"more", F::Integer}}));
    EXPECT_EQ(config.host_fields, (std::vector<std::pair<std::string, F>>{{"level", F::Text}}));
    // A program without a VELTONET block still gets a config, just with both field lists empty.
    const NetConfig plain = remote_room_config(*parse_program("PRINT 1\n"), 4);
    EXPECT_TRUE(plain.player_fields.empty());
    EXPECT_TRUE(plain.host_fields.empty());
}

}  // namespace
}  // namespace velto::core::test
