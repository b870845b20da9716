// Tile maps in a game folder run by the built player: CREATE MAP reads the map file through the
// game's files, logs its steps on standard error, and the map builtins and FOR MAPDATA answer
// from it (the game saves what they said with SAVETEXT); a map too large is refused.
#include <gtest/gtest.h>

#include <string>

#include "play_sandbox.hpp"
#include "player_process.hpp"

namespace {

using velto::testing::kGames;
using velto::testing::kRunStartLog;
using velto::testing::Sandbox;

TEST(MapGame, CreateMapFillsTheMapBuiltinsAndLogsItsSteps) {
    Sandbox sandbox;
    const std::filesystem::path game = sandbox.copy_game("tile_map");
    const velto::testing::ProcessRun run = sandbox.play(game);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, std::string(kRunStartLog) +
                           "[GraphicsBus] create_map called: file=maps/level.json, layer_id=2, "
                           "speed=30\n"
                           "[GraphicsBus] Map loaded: 4x2 tiles, 2 tile layers, 1 animations\n"
                           "[GraphicsBus] Sending CreateTilemap: layer_id=2, 4x2 tiles, 1 "
                           "animations\n");
    // MAPTILE counts tiles from 0 (stored 4 is tile 3); FOR MAPDATA gives the stored numbers,
    // 0 included, with the cell's metadata; the scroll (8, 0) moves x 10 into column 1.
    EXPECT_EQ(velto::testing::read_whole(game / "result.txt"),
              "4x2 tile 3 under 6 meta door col 1 0,0=1 1,0=0 2,0=2 3,0=3 0,1=0 1,1=0door 2,1=0 "
              "3,1=4");
}

TEST(MapGame, AMapTooLargeIsRefusedBeforeItIsBuilt) {
    Sandbox sandbox;
    const velto::testing::ProcessRun run = sandbox.play(kGames / "bad_map");
    EXPECT_EQ(run.out.find("not reached"), std::string::npos);
    EXPECT_NE(run.err.find("Map too large: 100000x100000 tiles"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[veltoplayer] Program exited with code 1\n"), std::string::npos);
    EXPECT_EQ(run.exit_code, 1);
}

}  // namespace
