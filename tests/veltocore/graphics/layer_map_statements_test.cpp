// The layer statements and CREATE MAP as programs on a scripted host with map files in memory:
// the commands, the current layer, the scroll and tile-map tables the builtins read, and the
// error texts.
#include <gtest/gtest.h>

#include "graphics_fixture.hpp"
#include "memory_files.hpp"
#include "veltobase/log.hpp"
#include "veltocore/net/net_state.hpp"

namespace velto::core::testing {
namespace {

// Holds three tile layers with a metadata layer after the first. Tile layers are counted without
// the metadata, so index 0 is the eight-tile array, index 1 is [7, 7] and index 2 is [8]. The last
// two are shorter than the 4 by 2 size, and their data comes as rows inside an array. "door" is
// entry 5 of its list, which is 1 * 4 + 1, so it belongs to column 1, row 1.
constexpr std::string_view kLevel = R"({"width": 4, "height": 2, "tilewidth": 16,
    "tileheight": 16, "tilesets": [{"image": "tiles.png"}],
    "tilesetAnimations": [{"baseTile": 2, "frames": [2, 3]}],
    "layers": [{"data": [1, 0, 2, 3, 0, 0, -1, 4]}, {"layerType": "metadata",
                "data": ["", "", "", "", "", "door", "", ""]},
               {"data": [[7, 7]]}, {"data": [[8]]}]})";

// Runs each test on an interpreter that reads from one in-memory file set. The set is a member and
// so exists before the constructor body fills it and calls fresh(). Files put later stay in place
// over further fresh() calls, because the same object is handed over each time.
class LayerStatements : public GraphicsTest {
  protected:
    LayerStatements() {
        files->put("maps/level.json", std::string(kLevel));
        files->put("maps/tiles.png", "png bytes");
        // Has a size but no layers, for a map that is valid and holds no tile data.
        files->put("wide.json", R"({"width": 9, "height": 1})");
        files->put("bad.json", "{");
        // Names a tileset that is not among the files here, so reading it fails.
        files->put("escape.json", R"({"tileset": "../outside.png"})");
        fresh();
    }
    void fresh() { restart_on(files); }
    GraphicsBus& bus() { return in().graphics_bus(); }

    std::shared_ptr<MemoryFiles> files = std::make_shared<MemoryFiles>();
};

// Layer numbers are cut to eight bits: 257 becomes 257 - 256 = 1. Options that a SET LAYER leaves
// out travel as nullopt and not as false. PSET uses the current layer, 3 at first and 0 after
// RESET LAYERS, and gets a frame pair of its own, while the layer commands go out bare.
TEST_F(LayerStatements, CreateLayerSetLayerAndReset) {
    const auto commands = draw(
        "CREATE LAYER 1, 640, 480\nCREATE LAYER 257, 10, 10\n"
        "SET LAYER 0, WRAPX, WRAPY\nSET LAYER 3, ALPHA(0.5)\nPSET (1, 1)\n"
        "SET LAYER 4\nRESET LAYERS\nPSET (2, 2)");
    EXPECT_EQ(reports(), std::vector<std::string>{});
    using namespace gfxproto;
    const std::vector<GfxCommand> expected{
        CreateLayer{1, 640, 480},
        CreateLayer{1, 10, 10},
        SetLayer{0, std::nullopt, true, true},
        SetLayer{3, 0.5f, std::nullopt, std::nullopt},
        BeginFrame{},
        Pset{1, 1, 15, 3},
        EndFrame{},
        SetLayer{4, std::nullopt, std::nullopt, std::nullopt},
        ResetLayers{},
        BeginFrame{},
        Pset{2, 2, 15, 0},
        EndFrame{},
    };
    EXPECT_EQ(commands, expected);
}

// A zero in either dimension stops the statement before it sends anything. A layer made between
// BEGIN SCENE and END SCENE has been destroyed once by the time the run is over.
TEST_F(LayerStatements, CreateLayerRefusesAZeroSizeAndScenesDestroyTheirLayers) {
    EXPECT_TRUE(draw_of<gfxproto::CreateLayer>("CREATE LAYER 2, 0, 7").empty());
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             "CREATE LAYER: Layer 2 dimensions cannot be zero (got 0x7) | If using "
                             "MAPWIDTH/MAPHEIGHT, make sure CREATE MAP is called before CREATE "
                             "LAYER"}));
    fresh();
    run("BEGIN SCENE \"s\"\nCREATE LAYER 5, 8, 8\nEND SCENE");
    EXPECT_EQ(host.sent<gfxproto::DestroyLayer>().size(), 1u);
}

// Starting from layer 6 makes the final 0 tell something, since 0 is also where a program begins.
// The reset of the interpreter's own state must not depend on the send, which fails here and gives
// the one report.
TEST_F(LayerStatements, ResetLayersMakesLayerZeroCurrentEvenWhenTheSendFails) {
    run_block("SET LAYER 6");
    host.close();
    run_block("RESET LAYERS");
    EXPECT_EQ(in().drawing().current_layer(), 0);
    EXPECT_EQ(reports().size(), 1u);
}

// Outside a frame SET SCROLL is wrapped in its own BeginFrame and EndFrame; inside BEGIN FRAME it
// joins the open one.
TEST_F(LayerStatements, SetScrollRecordsTheOffsetAndDrawsInAFrame) {
    const auto kinds = kinds_of(
        "SET LAYER 2\nSET SCROLL (10, 20)\nBEGIN FRAME\nSET SCROLL (1, 2)\n"
        "END FRAME");
    EXPECT_EQ(kinds, (std::vector<std::string>{"SetLayer", "BeginFrame", "SetScroll", "EndFrame",
                                               "BeginFrame", "SetScroll", "EndFrame"}));
    // The offset is absolute: the second statement replaces (10, 20) with (1, 2) and does not add
    // up to (11, 22).
    EXPECT_EQ(bus().scroll(2), (ScrollOffset{1, 2}));
    EXPECT_EQ(host.sent<gfxproto::SetScroll>().at(0).layer, 2);
}

// The interpreter is built by hand here because it needs the shared network state and a player
// number. It takes the fixture's sink, channel and files, so the usual helpers still see its
// output.
TEST_F(LayerStatements, SetScrollInANetworkedRunRecordsThePlayersScroll) {
    auto net = std::make_shared<NetState>();
    InterpreterOptions options;
    options.system = sink;
    options.graphics_channel = channel;
    options.file_access = files;
    interpreter = Interpreter::create_networked(net, 3, std::move(options));
    run("SET LAYER 1\nSET SCROLL (5, 6)");
    // The arguments are the player, 3, and the layer, 1.
    EXPECT_EQ(net->player_scroll(3, 1),
              (std::optional<std::pair<std::int32_t, std::int32_t>>{{5, 6}}));
}

TEST_F(LayerStatements, SetLayerShaderSettings) {
    // Each shader statement takes an answer from the host, so one is queued for each before the
    // program starts.
    host.reply_next<gfxproto::SetLayerShader>(ev::Ack{});
    host.reply_next<gfxproto::SetLayerShader>(ev::Ack{});
    run("SET LAYER 1 SHADER NONE\n"
        "SET LAYER 2 SHADER \"glow\", @strength = 2, @Tint = \"pal\", @strength = 3");
    EXPECT_EQ(reports(), std::vector<std::string>{});
    const auto shaders = host.sent<gfxproto::SetLayerShader>();
    ASSERT_EQ(shaders.size(), 2u);
    // SHADER NONE is sent as an absent shader name with both parameter lists empty.
    EXPECT_EQ(shaders[0], (gfxproto::SetLayerShader{1, std::nullopt, {}, {}}));
    EXPECT_EQ(shaders[1].shader, std::optional<std::string>("glow"));
    // Parameter names come as the program tree holds them, upper-cased.
    EXPECT_EQ(shaders[1].params, (gfxproto::FloatParams{{"STRENGTH", 3.0f}}));
    EXPECT_EQ(shaders[1].image_params, (gfxproto::ImageParams{{"TINT", "pal"}}));

    fresh();
    // An error as the answer must come out as one report under the keyword of the whole statement.
    host.reply_next<gfxproto::SetLayerShader>(ev::Error{"Shader 'nope' not found"});
    run("SET LAYER 2 SHADER \"nope\"");
    ASSERT_EQ(sink->reports().size(), 1u);
    EXPECT_EQ(sink->reports()[0].keyword, "SET LAYER SHADER");
}

TEST_F(LayerStatements, CreateMapStoresTheMapAndSendsLayerAndTilemap) {
    // The layer made for a map takes the screen size, not the pixel size of the map, which would
    // be 4 * 16 by 2 * 16. Setting 320 by 200 first makes the two differ.
    input_state().set_screen_size(320, 200);
    run_block("CREATE MAP(\"maps/level.json\") AS LAYER 2, SPEED 30, WRAPX");
    EXPECT_EQ(reports(), std::vector<std::string>{});
    const auto kinds = host.kinds();
    // The tileset is preloaded next to the map file, then the layer and the map follow.
    EXPECT_EQ(std::vector<std::string>(kinds.end() - 3, kinds.end()),
              (std::vector<std::string>{"LoadSpriteSheet", "CreateLayer", "CreateTilemap"}));
    const auto sheet = host.sent<gfxproto::LoadSpriteSheet>().at(0);
    EXPECT_EQ(sheet.name, "tiles.png");
    EXPECT_EQ(sheet.frame_width, 16u);
    EXPECT_EQ(host.sent<gfxproto::CreateLayer>().at(0), (gfxproto::CreateLayer{2, 320, 200}));
    const auto map = host.sent<gfxproto::CreateTilemap>().at(0);
    // Without a layer range only the first tile layer goes to the engine, though the bus keeps the
    // others.
    EXPECT_EQ(map.tiles, (std::vector<std::int32_t>{1, 0, 2, 3, 0, 0, -1, 4}));
    EXPECT_EQ(map.tileset, "tiles.png");
    EXPECT_EQ(map.speed_fps, 30.0f);
    EXPECT_TRUE(map.wrap_x);
    EXPECT_FALSE(map.wrap_y);
    ASSERT_EQ(map.animations.size(), 1u);
    // The animation in the level gives no frame time, so this is the value filled in for it.
    EXPECT_EQ(map.animations[0].frame_time_ms, 200u);
    // All three tile layers are kept for the queries; the metadata merged.
    EXPECT_EQ(bus().map_size(2), (std::optional<std::pair<std::uint32_t, std::uint32_t>>{{4, 2}}));
    // Arguments are render layer, column, row and tile layer. Column 3 of row 1 is entry 1 * 4 + 3
    // = 7, the last tile.
    EXPECT_EQ(bus().map_tile(2, 3, 1, 0), std::optional<std::int32_t>(4));
    EXPECT_EQ(bus().map_tile(2, 1, 0, 1), std::optional<std::int32_t>(7));
    EXPECT_EQ(bus().map_tile(2, 0, 0, 2), std::optional<std::int32_t>(8));
    // Tile layers end at index 2, since the metadata layer takes no number.
    EXPECT_EQ(bus().map_tile(2, 0, 0, 3), std::nullopt);
    EXPECT_EQ(bus().map_meta(2, 1, 1), std::optional<std::string>("door"));

    // A second map on the layer replaces the first; MAPWIDTH reads the new one.
    run_block("CREATE MAP(\"wide.json\") AS LAYER 2\nW = MAPWIDTH(2)");
    EXPECT_EQ(global("W"), "9");
    // Without layer data the engine still gets a full grid of 9 * 1 zeros, whereas the query in
    // the next check finds no tile layer to read.
    EXPECT_EQ(host.sent<gfxproto::CreateTilemap>().at(1).tiles, std::vector<std::int32_t>(9, 0));
    EXPECT_EQ(bus().map_tile(2, 0, 0, 0), std::nullopt);
}

// Both sides must be JSON numbers that are whole and above 0, under either pair of names. One bad
// side is enough: the text "20" spoils a good height of 15. The warning quotes the values as the
// file has them, and "nothing" for a missing one.
TEST_F(LayerStatements, AMapWithoutAUsableSizeIsEmptyWithOneWarning) {
    struct Case {
        const char* json;
        const char* sizes;  // as the warning quotes them; empty: no warning
    };
    const Case cases[] = {
        {R"({"width": "20", "height": 15})", "\"20\" x 15"},
        {R"({"mapWidth": -4, "mapHeight": 2.5})", "-4 x 2.5"},
        {R"({"width": 0, "height": 3})", "0 x 3"},
        {R"({"tilewidth": 16})", "nothing x nothing"},
        {R"({"width": 2, "height": 1})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Put again under the same path, the text replaces that of the case before.
        files->put("odd.json", c.json);
        fresh();
        // Capturing begins after the restart, so only lines logged by this program are counted.
        log::Capture capture;
        run_block("CREATE MAP(\"odd.json\") AS LAYER 2\nW = MAPWIDTH(2)");
        std::vector<std::string> warnings;
        // Other log lines may come along, so only the warnings are kept for the exact comparison.
        for (const log::CapturedLine& line : capture.take())
            if (line.text.find("Warning") != std::string::npos) warnings.push_back(line.text);
        if (*c.sizes == '\0') {
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_EQ(warnings,
                      std::vector<std::string>{
                          "[GraphicsBus] Warning: Map 'odd.json' has no tiles: its size must be "
                          "two whole numbers above 0 (mapWidth and mapHeight), not " +
                          std::string(c.sizes) + "\n"});
        }
        // The map is made all the same, and the run goes on.
        EXPECT_EQ(host.sent<gfxproto::CreateTilemap>().size(), 1u);
        EXPECT_EQ(reports(), std::vector<std::string>{});
    }
}

TEST_F(LayerStatements, RangedCreateMapPutsEachTileLayerOnItsOwnLayer) {
    // The two ranges are paired in order: tile layer 0 goes to layer 3, 1 to 4 and 2 to 5.
    run("CREATE MAP(\"maps/level.json\", 0 TO 2) AS LAYER 3 TO 5");
    EXPECT_EQ(reports(), std::vector<std::string>{});
    const auto maps = host.sent<gfxproto::CreateTilemap>();
    ASSERT_EQ(maps.size(), 3u);
    for (std::uint8_t i = 0; i < 3; ++i) EXPECT_EQ(maps[i].layer_id, 3 + i);
    // Short data is passed on as it is and not filled up to the eight tiles of the map's size.
    EXPECT_EQ(maps[1].tiles, (std::vector<std::int32_t>{7, 7}));
    // Each render layer stores just its own tile layer, so the queries find it at index 0 although
    // it was index 2 in the file.
    EXPECT_EQ(bus().map_tile(5, 0, 0, 0), std::optional<std::int32_t>(8));
    EXPECT_EQ(bus().map_tile(5, 0, 0, 1), std::nullopt);

    struct Case {
        const char* source;
        std::size_t maps;
        std::string report;
    };
    // Unequal counts are refused before anything is sent. A missing index is met only when its
    // turn comes: 1 TO 3 has already made the maps for 1 and 2 when 3 fails, and those stay. For
    // the backwards pair both counts are -2, so they pass as equal.
    const Case cases[] = {
        {"CREATE MAP(\"maps/level.json\", 0 TO 2) AS LAYER 3 TO 4", 0,
         "Map layer range (0 TO 2) has 3 layers but render layer range (3 TO 4) has 2"},
        // Both ranges backwards: equal counts of zero or less create nothing.
        {"CREATE MAP(\"maps/level.json\", 5 TO 2) AS LAYER 9 TO 6", 0, ""},
        {"CREATE MAP(\"maps/level.json\", 1 TO 3) AS LAYER 1 TO 3", 2,
         "Graphics error in CREATE MAP: Map layer index 3 not found in map data (only 3 tile "
         "layers)"},
        {"CREATE MAP(\"maps/level.json\", 5) AS LAYER 1", 0,
         "Graphics error in CREATE MAP: Map layer index 5 not found in map data (only 3 tile "
         "layers)"},
        {"CREATE MAP(\"none.json\") AS LAYER 1", 0,
         "Graphics error in CREATE MAP: Failed to read map file 'none.json': No such file"},
    };
    for (const Case& c : cases) {
        fresh();
        run(c.source);
        EXPECT_EQ(host.sent<gfxproto::CreateTilemap>().size(), c.maps) << c.source;
        EXPECT_EQ(messages(), c.report.empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{c.report})
            << c.source;
    }
    // Tested apart from the table because the end of the message comes from the JSON parser; only
    // the start is compared.
    fresh();
    run("CREATE MAP(\"bad.json\") AS LAYER 1");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(
        messages()[0].starts_with("Graphics error in CREATE MAP: Failed to parse map JSON "
                                  "'bad.json': "))
        << messages()[0];
}

// The failed read keeps the sheet from being loaded but not the map from being made. The map names
// the tileset as the file wrote it, and the program gets no report.
TEST_F(LayerStatements, AnUnreadableTilesetIsOnlyAWarning) {
    run("CREATE MAP(\"escape.json\") AS LAYER 1");
    EXPECT_EQ(reports(), std::vector<std::string>{});
    EXPECT_TRUE(host.sent<gfxproto::LoadSpriteSheet>().empty());
    EXPECT_EQ(host.sent<gfxproto::CreateTilemap>().at(0).tileset, "../outside.png");
}

}  // namespace
}  // namespace velto::core::testing
