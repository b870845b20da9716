// bake_tile_map: the cells a layer's tile map shows on screen, drawn into the layer in one
// drawing, with scroll, wrap and animated tiles; then the layer's scroll is zero.
#include <gtest/gtest.h>

#include "engine/engine_fixture.hpp"
#include "veltogfx/engine/commands.hpp"

namespace velto::gfx::test {
namespace {

constexpr LayerId kLayer = 1;
constexpr std::uint32_t kTile = 16;

// Where one cell went: the tileset rectangle and the place in the layer.
struct Cell {
    SourceRect source;
    DestRect destination;
    bool operator==(const Cell&) const = default;
};

Cell cell(std::int32_t source_x, std::int32_t source_y, std::int32_t x, std::int32_t y) {
    return Cell{{source_x, source_y, kTile, kTile}, {x, y, kTile, kTile}};
}

class TileMapBake : public EngineTest {
  protected:
    TileMapBake() {
        gfxproto::CreateLayer layer;
        layer.id = kLayer;
        layer.width = kWidth;
        layer.height = kHeight;
        run(layer);
        // Two tiles per row: tile value v sits at column (v - 1) mod 2, row (v - 1) / 2.
        engine->textures().insert_pixels(*renderer, "TILES",
                                         ImageData{Pixels(32 * 64 * 4, 255), 32, 64, {}, {}, {}});
    }

    void map(std::vector<std::int32_t> tiles, std::uint32_t width, bool wrap_x = false,
             float speed = 0, std::vector<gfxproto::TileAnimation> animations = {},
             std::uint32_t tile = kTile) {
        gfxproto::CreateTilemap command;
        command.layer_id = kLayer;
        command.tileset = "TILES";
        command.width = width;
        command.height = static_cast<std::uint32_t>(tiles.size()) / width;
        command.tiles = std::move(tiles);
        command.tile_width = tile;
        command.tile_height = tile;
        command.speed_fps = speed;
        command.wrap_x = wrap_x;
        command.animations = std::move(animations);
        run(command);
    }

    void scroll(std::int32_t x, std::int32_t y) {
        gfxproto::SetScroll command;
        command.layer = kLayer;
        command.x = x;
        command.y = y;
        run(command);
    }

    // The cells of the bake's drawing, or none when it drew nothing.
    std::optional<std::vector<Cell>> bake() {
        const std::size_t before = renderer->drawings().size();
        bake_tile_map(*engine, kLayer);
        if (renderer->drawings().size() == before) return std::nullopt;
        EXPECT_EQ(renderer->drawings().size(), before + 1);  // one drawing for all cells
        std::vector<Cell> cells;
        for (const DrawOp& op : renderer->drawings().back().ops) {
            const auto& draw = std::get<draw_op::TextureRect>(op);
            cells.push_back(Cell{*draw.source, draw.destination});
        }
        return cells;
    }
};

TEST_F(TileMapBake, ScrollPicksTheFirstCellAndWrapDrawsTheCellBeforeTheMap) {
    struct Case {
        const char* name;
        bool wrap_x;
        std::vector<Cell> cells;
    };
    const Case cases[] = {
        // Map column -1 lies outside the map: skipped; column 0 is drawn at x = 16 - 11.
        {"no_wrap", false, {cell(0, 0, 5, 0)}},
        // With wrap, column -1 is the map's last column, drawn at x = -11.
        {"wrap_x", true, {cell(16, 0, -11, 0), cell(0, 0, 5, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map({1, 2}, 2, c.wrap_x);
        scroll(-5, 0);
        EXPECT_EQ(bake(), c.cells);
        EXPECT_EQ(engine->layers().params(kLayer)->scroll_x, 0);  // the picture stays in place
    }
}

TEST_F(TileMapBake, EmptyAndNegativeCellsAreSkipped) {
    map({0, -3, 4, 3}, 2);
    EXPECT_EQ(bake(), (std::vector<Cell>{cell(16, 16, 0, 16), cell(0, 16, 16, 16)}));
}

TEST_F(TileMapBake, AnimatedTilesShowTheFrameOfTheRenderersTime) {
    struct Case {
        const char* name;
        float speed;
        float seconds;  // the renderer's shader time
        std::int32_t shown;
    };
    // Frames 3, 5, 7 for tile 1, 100 ms each at speed 10, else 50 ms each (their own time).
    const Case cases[] = {
        {"speed_at_start", 10, 0.0f, 3},     {"speed_second_frame", 10, 0.125f, 5},
        {"speed_third_frame", 10, 0.25f, 7}, {"speed_round_again", 10, 0.375f, 3},
        {"own_time", 0, 0.125f, 7},          {"negative_speed_own_time", -1, 0.0625f, 5},
    };
    float clock = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->add_frame_time(c.seconds - clock);
        clock = c.seconds;
        map({1}, 1, false, c.speed, {gfxproto::TileAnimation{{3, 5, 7}, 1, 50}});
        const std::int32_t index = c.shown - 1;
        EXPECT_EQ(bake(), (std::vector<Cell>{cell(16 * (index % 2), 16 * (index / 2), 0, 0)}));
    }
}

TEST_F(TileMapBake, NothingIsBakedWithoutAMapATilesetOrATileSize) {
    scroll(-5, 0);
    EXPECT_EQ(bake(), std::nullopt);  // no map
    map({1}, 1, false, 0, {}, 0);
    EXPECT_EQ(bake(), std::nullopt);  // tiles of size 0
    EXPECT_EQ(engine->layers().params(kLayer)->scroll_x, -5);
    engine->textures().free(*renderer, "TILES");
    map({1}, 1);
    EXPECT_EQ(bake(), std::nullopt);  // no tileset
}

}  // namespace
}  // namespace velto::gfx::test
