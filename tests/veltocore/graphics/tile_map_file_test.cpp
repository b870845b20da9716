// The tile-map file: key fallbacks, tile and metadata layers in their three forms, animations,
// the tile layer index, and the bounds on sizes from the file.
#include <gtest/gtest.h>

#include "veltocore/graphics/tile_map_file.hpp"

namespace velto::core {
namespace {

using Rows = std::vector<std::vector<std::int32_t>>;

// A parse failure is recorded with its message and an empty map is handed back, so the calling
// test runs on and its own checks fail too. EXPECT is used because ASSERT can't stand in a
// function that returns a value, and the message is read only when there is an error.
TileMapData read(std::string_view json, std::optional<std::uint32_t> index = std::nullopt) {
    Result<TileMapData> map = read_tile_map("m.json", json, index);
    EXPECT_TRUE(map) << map.error();
    return map ? std::move(*map) : TileMapData{};
}

TEST(TileMapFile, SizesAndTilesetWithTheirFallbacks) {
    struct Case {
        const char* json;
        std::uint32_t width, height, tile_width, tile_height;
        std::optional<std::string> tileset;
    };
    // A key that is present wins even when its value is unusable: "mapWidth": "20" gives 0 and
    // does not fall back to width 9. -4 also gives 0, while 4294967298, which is 2^32 + 2, keeps
    // its low 32 bits and gives 2. 2.0 is not an integer, so the default 16 stays. A tileset that
    // is not a string does fall back to the image of the first tilesets entry, and only that entry
    // is looked at.
    const Case cases[] = {
        {R"({"width": 20, "height": 15, "tilewidth": 32, "tileheight": 32,
             "tilesets": [{"image": "tiles.png"}]})",
         20, 15, 32, 32, "tiles.png"},
        {R"({"mapWidth": "20", "width": 9, "mapHeight": 3, "height": 4})", 0, 3, 16, 16, {}},
        {R"({"mapWidth": -4, "tileWidth": 4294967298, "tileHeight": 2.0})", 0, 0, 2, 16, {}},
        {R"({"tileset": 5, "tilesets": [{"image": "b.png"}]})", 0, 0, 16, 16, "b.png"},
        {R"({"tileset": "a.png", "tilesets": [{"image": "b.png"}]})", 0, 0, 16, 16, "a.png"},
        {R"({"tilesets": [7, {"image": "b.png"}]})", 0, 0, 16, 16, {}},
        {R"([1, 2, 3])", 0, 0, 16, 16, {}},
    };
    for (const Case& c : cases) {
        const TileMapData map = read(c.json);
        EXPECT_EQ(map.width, c.width) << c.json;
        EXPECT_EQ(map.height, c.height) << c.json;
        EXPECT_EQ(map.tile_width, c.tile_width) << c.json;
        EXPECT_EQ(map.tile_height, c.tile_height) << c.json;
        EXPECT_EQ(map.tileset, c.tileset) << c.json;
    }
}

// A flat list is cut into rows of the map's width and padded with 0: at width 3, five values fill
// row 0 and two cells of row 1. 3.5 becomes 0 and 4294967295 becomes -1. A list of rows keeps each
// row's own length, so nothing is padded or cut there, and "x" becomes an empty row. A layer
// without usable data still takes its place as a grid of zeros.
TEST(TileMapFile, TileLayersInRowsFlatOrNeither) {
    const TileMapData map = read(R"({"width": 3, "height": 2, "layers": [
        {"data": [1, 2, 3.5, -1, 4294967295]},
        {"tiles": [[7], "x", [8, 9, 10, 11]]},
        {"data": [[5, 6], [true]]},
        {"name": "empty"},
        42,
        {"type": "Metadata", "data": [9]}
    ]})");
    // Stops the test here on a wrong count, because the checks below index up to grid 5.
    ASSERT_EQ(map.tile_grids.size(), 6u);
    EXPECT_EQ(map.tile_grids[0], (Rows{{1, 2, 0}, {-1, -1, 0}}));
    EXPECT_EQ(map.tile_grids[1], (Rows{{7}, {}, {8, 9, 10, 11}}));
    EXPECT_EQ(map.tile_grids[2], (Rows{{5, 6}, {0}}));
    EXPECT_EQ(map.tile_grids[3], (Rows{{0, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(map.tile_grids[4], (Rows{{0, 0, 0}, {0, 0, 0}}));
    // "Metadata" with a capital M does not make a metadata layer, so its 9 is read as a tile.
    EXPECT_EQ(map.tile_grids[5], (Rows{{9, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(read(R"({"data": [18446744073709551615]})").tile_grids.size(), 0u);
    // The value is 2^63, one past the largest signed 64-bit integer, and the cell is expected to
    // be 0.
    EXPECT_EQ(read(R"({"width": 1, "height": 1, "layers": [{"data": [9223372036854775808]}]})")
                  .tile_grids[0],
              (Rows{{0}}));
}

// Later layers overwrite earlier ones cell by cell, but an empty string or a non-string leaves the
// cell alone. Cell 5 of the flat list is row 1, column 2, so "door" lands there and "key" replaces
// it. "outside" is in column 3 of a map 3 wide and is dropped. "a" gives way to "c", which comes
// from data because that layer's metaData is not a list.
TEST(TileMapFile, MetadataLayersMergeInFileOrder) {
    const TileMapData map = read(R"({"width": 3, "height": 2, "layers": [
        {"data": [1, 1, 1, 1, 1, 1]},
        {"layerType": "metadata", "data": ["", "", "", "", "", "door"]},
        {"metaData": [["a"], ["", "", "key", "outside"]]},
        {"type": "metadata", "metadata": [[7, "b"]], "data": ["ignored"]},
        {"metaData": [["", "", ""], ["", "", ""]]},
        {"metaData": "not rows", "data": [["c"]]},
        {"type": "metadata"}
    ]})");
    EXPECT_EQ(map.tile_grids.size(), 1u);
    EXPECT_EQ(map.meta, (std::vector<std::vector<std::string>>{{"c", "b", ""}, {"", "", "key"}}));
    // Without a metadata layer the result is no rows at all, not a grid of empty strings.
    EXPECT_TRUE(read(R"({"width": 2, "height": 2})").meta.empty());
}

// Frames that are not integers are dropped one by one, leaving {3, 5}. An animation with no frames
// is dropped whole, and a negative frameTime becomes 200.
TEST(TileMapFile, AnimationsKeepTheirIntegerFrames) {
    const TileMapData map = read(R"({"tilesetAnimations": [
        {"baseTile": 3, "frames": [3, "x", 4.5, 5], "frameTime": 90, "name": "water"},
        {"baseTile": 4, "frames": []},
        {"baseTile": 6, "frames": [6], "frameTime": -5},
        "junk"
    ]})");
    ASSERT_EQ(map.animations.size(), 2u);
    EXPECT_EQ(map.animations[0], (TileAnimation{3, {3, 5}, 90, "water"}));
    EXPECT_EQ(map.animations[1], (TileAnimation{6, {6}, 200, std::nullopt}));
}

TEST(TileMapFile, IndexSelectsOneTileLayerOrFails) {
    constexpr std::string_view json = R"({"width": 1, "height": 1, "layers": [
        {"data": [1]}, {"metaData": [["m"]]}, {"data": [2]}, {"data": [3]}]})";
    // The index counts tile layers only: the metadata layer in between is skipped, so 1 means the
    // layer holding 2. The metadata is kept whichever tile layer is chosen.
    EXPECT_EQ(read(json, 1).tile_grids, (std::vector<Rows>{{{2}}}));
    EXPECT_EQ(read(json, 1).meta, (std::vector<std::vector<std::string>>{{"m"}}));
    struct Case {
        std::string_view json;
        std::optional<std::uint32_t> index;
        std::string error;
    };
    // 4096 x 1025 is 4,198,400 tiles, just above the 4,194,304 of 2048 x 2048, whose error names
    // the four layers instead. 4294967295 squared would wrap to 1 in 32 bits, so that case needs
    // the product taken in a wider type.
    const Case cases[] = {
        {json, 5, "Map layer index 5 not found in map data (only 3 tile layers)"},
        {R"({"width": 1})", 9, ""},  // no layers array: the index is not used
        {R"({"width": 4096, "height": 1025})", std::nullopt, "Map too large: 4096x1025 tiles"},
        {R"({"width": 4294967295, "height": 4294967295})", std::nullopt,
         "Map too large: 4294967295x4294967295 tiles"},
        {R"({"width": 2048, "height": 2048, "layers": [{}, {}, {}, {}]})", std::nullopt,
         "Map too large: 2048x2048 tiles in 4 tile layers"},
        {"{\"width\": ", std::nullopt, "Failed to parse map JSON 'm.json': "},
    };
    for (const Case& c : cases) {
        Result<TileMapData> map = read_tile_map("m.json", c.json, c.index);
        // An empty error stands for success. It needs its own branch because every message starts
        // with the empty string.
        if (c.error.empty()) {
            EXPECT_TRUE(map) << c.json;
            continue;
        }
        ASSERT_FALSE(map) << c.json;
        EXPECT_TRUE(map.error().starts_with(c.error)) << map.error();
    }
}

}  // namespace
}  // namespace velto::core
