// Tile maps and wrapped layers on the window surface: which tile each map cell shows, scrolling
// with and without wrap, animation frames by time, layer alpha, the layer-shader route through a
// temporary texture, draws left out for missing textures while the frame goes on, and still maps
// shown from a cached picture of the whole map that follows every change of what it shows.
#include <algorithm>
#include <functional>

#include "../wgsl/shader_fixtures.hpp"
#include "renderer_fixture.hpp"

namespace velto::gfx::test {
namespace {

using gpu::testing::TraceOp;
using Texel = std::array<std::uint8_t, 4>;
constexpr Texel kBlack{0, 0, 0, 255};

// The colour of tile `id` in the tile sets below.
Texel tile_colour(int id) {
    return {static_cast<std::uint8_t>(id * 15), 200, static_cast<std::uint8_t>(255 - id * 15), 255};
}

// `per_row` x `rows` tiles of 4 x 4, each of its own colour.
Bytes tileset_pixels(std::uint32_t per_row, std::uint32_t rows) {
    Bytes out;
    for (std::uint32_t y = 0; y < rows * 4; ++y) {
        for (std::uint32_t x = 0; x < per_row * 4; ++x) {
            const Texel c = tile_colour(static_cast<int>((y / 4) * per_row + x / 4 + 1));
            out.insert(out.end(), c.begin(), c.end());
        }
    }
    return out;
}

class TilePasses : public GpuRendererTest {
  protected:
    void SetUp() override {
        GpuRendererTest::SetUp();
        log::set_max_level(log::MaxLevel::trace);
        (void)renderer_records();
    }
    void TearDown() override {
        log::set_max_level(log::MaxLevel::warn);
        GpuRendererTest::TearDown();
    }
    // A one-row map of 4 x 4 tiles from a tile set of `per_row` x `rows` tiles.
    TileMapDraw map(std::uint32_t per_row, std::uint32_t rows,
                    const std::vector<std::int32_t>& ids) {
        TileMapDraw draw;
        draw.tileset = texture(per_row * 4, rows * 4, tileset_pixels(per_row, rows));
        const auto made =
            renderer_->create_tilemap_texture(static_cast<std::uint32_t>(ids.size()), 1, ids);
        EXPECT_TRUE(made.ok());
        draw.map = made.value_or(TextureHandle{});
        draw.map_width = static_cast<std::uint32_t>(ids.size());
        draw.map_height = 1;
        draw.tile_width = draw.tile_height = 4;
        draw.tileset_width = per_row * 4;
        draw.tileset_height = rows * 4;
        draw.destination = {0, 0, draw.map_width * 4, 4};
        return draw;
    }
    void show(const TileMapDraw& draw, std::optional<std::uint8_t> layer = std::nullopt) {
        renderer_->queue_clear(0, 0, 0, 255);
        renderer_->set_current_layer(layer);
        ASSERT_TRUE(renderer_->queue_draw_tilemap(draw).ok());
        renderer_->set_current_layer(std::nullopt);
        renderer_->present();
    }
    void show(const LayerWrapDraw& draw, std::optional<std::uint8_t> layer = std::nullopt) {
        renderer_->queue_clear(0, 0, 0, 255);
        renderer_->set_current_layer(layer);
        ASSERT_TRUE(renderer_->queue_draw_layer_wrap(draw).ok());
        renderer_->set_current_layer(std::nullopt);
        renderer_->present();
    }
    // A map of `columns` x `rows_of_map` cells of 4 x 4 filling the 64 x 48 surface.
    TileMapDraw grid(std::uint32_t per_row, std::uint32_t rows, std::uint32_t columns,
                     const std::vector<std::int32_t>& ids) {
        TileMapDraw draw = map(per_row, rows, ids);
        renderer_->free_texture(draw.map);
        const auto rows_of_map = static_cast<std::uint32_t>(ids.size()) / columns;
        draw.map =
            renderer_->create_tilemap_texture(columns, rows_of_map, ids).value_or(TextureHandle{});
        draw.map_width = columns;
        draw.map_height = rows_of_map;
        draw.destination = {0, 0, 64, 48};
        return draw;
    }
    // Row 1 of the surface, the centre of each 4-pixel cell.
    std::vector<Texel> cells(std::uint32_t count) {
        const Bytes pixels = surface();
        std::vector<Texel> out;
        for (std::uint32_t i = 0; i < count; ++i) out.push_back(texel(pixels, 64, i * 4 + 2, 1));
        return out;
    }
    // A 64 x 48 layer whose column x is (x * 4, 0, 0).
    LayerWrapDraw layer() {
        Bytes pixels;
        for (std::uint32_t y = 0; y < 48; ++y) {
            for (std::uint32_t x = 0; x < 64; ++x) {
                pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x * 4), 0,
                                             static_cast<std::uint8_t>(y * 5), 255});
            }
        }
        LayerWrapDraw draw;
        draw.texture = texture(64, 48, pixels);
        draw.texture_width = draw.destination_width = 64;
        draw.texture_height = draw.destination_height = 48;
        return draw;
    }
};
VELTO_ON_EACH_GPU_BACKEND(TilePasses);

TEST_P(TilePasses, MapCellsShowTheirTiles) {
    struct Case {
        const char* name;
        std::uint32_t per_row, rows;
        std::vector<std::int32_t> ids;
        std::vector<Texel> expected;
    };
    const Case cases[] = {
        {"id 1 is the top-left tile; 0 and negative ids show nothing",
         4,
         2,
         {1, 0, -2, 5},
         {tile_colour(1), kBlack, kBlack, tile_colour(5)}},
        {"id 10 with 8 tiles per row is column 1 of row 1",
         8,
         2,
         {10, 8},
         {tile_colour(10), tile_colour(8)}},
    };
    for (const Case& c : cases) {
        show(map(c.per_row, c.rows, c.ids));
        EXPECT_EQ(cells(static_cast<std::uint32_t>(c.ids.size())), c.expected) << c.name;
    }
}

TEST_P(TilePasses, ATileSetNarrowerThanATileHasOneTilePerRow) {
    TileMapDraw draw = map(1, 2, {2});
    draw.tile_width = 8;  // the 4-texel-wide tile set holds no whole tile per row
    draw.destination = {0, 0, 8, 4};
    show(draw);
    EXPECT_EQ(surface_at(1, 1), tile_colour(2));
}

TEST_P(TilePasses, ScrollingLeftWrapsOrLeavesTheEdgeEmpty) {
    for (const bool wrap : {true, false}) {
        TileMapDraw draw = map(4, 1, {1, 2, 3, 4});
        draw.scroll_x = -5;
        draw.wrap_x = wrap;
        show(draw);
        const Bytes pixels = surface();
        const Texel left = wrap ? tile_colour(3) : kBlack;
        const Texel next = wrap ? tile_colour(4) : kBlack;
        EXPECT_EQ(texel(pixels, 64, 0, 1), left) << wrap;
        EXPECT_EQ(texel(pixels, 64, 1, 1), next) << wrap;
        EXPECT_EQ(texel(pixels, 64, 4, 1), next) << wrap;
        EXPECT_EQ(texel(pixels, 64, 5, 1), tile_colour(1)) << wrap;
    }
}

// Each kind of map (wrap in x, in y, animated) has a pipeline of its own; a map of tiles 1 to 4
// scrolled up and left by (5, 2) shows, at the top left, tile 3 (or its animation frame 7)
// only when it wraps both ways, and tile 1 at the map's own first cell whatever the kind.
TEST_P(TilePasses, EveryKindOfMapWrapsAsItsSettingsSay) {
    for (const bool wrap_x : {false, true}) {
        for (const bool wrap_y : {false, true}) {
            for (const bool animated : {false, true}) {
                TileMapDraw draw = map(8, 1, {1, 2, 3, 4});
                draw.scroll_x = -5;
                draw.scroll_y = -2;
                draw.wrap_x = wrap_x;
                draw.wrap_y = wrap_y;
                if (animated) draw.animations = {3, 100, 2, 7, 8, 0, 0, 0};
                show(draw);
                const Texel corner = !(wrap_x && wrap_y) ? kBlack
                                     : animated          ? tile_colour(7)
                                                         : tile_colour(3);
                SCOPED_TRACE(testing::Message() << "wrap x " << wrap_x << ", wrap y " << wrap_y
                                                << ", animated " << animated);
                EXPECT_EQ(surface_at(0, 0), corner);
                EXPECT_EQ(surface_at(5, 3), tile_colour(1));
                EXPECT_EQ(surface_at(9, 3), tile_colour(2));
            }
        }
    }
}

// A tile set with partly transparent texels mixes with what lies below, whether that is the
// clear colour alone (blended in the map's shader) or a picture drawn between (blended by the
// pipeline); empty cells leave it as it was.
TEST_P(TilePasses, APartlyTransparentTileSetBlendsOverWhatLiesBelow) {
    TileMapDraw draw = map(4, 1, {2, 0});
    Bytes pixels = tileset_pixels(4, 1);
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 128;
    draw.tileset = texture(16, 4, pixels);
    const TextureHandle red = texture(2, 2, solid(2, 2, {255, 0, 0, 255}));
    for (const bool picture_between : {false, true}) {
        SCOPED_TRACE(picture_between ? "over a red picture" : "over the clear colour");
        renderer_->queue_clear(0, 0, 255, 255);
        if (picture_between)
            ASSERT_TRUE(renderer_->queue_draw_texture(red, std::nullopt, {0, 0, 16, 16}).ok());
        ASSERT_TRUE(renderer_->queue_draw_tilemap(draw).ok());
        renderer_->present();
        // (30, 200, 225) half over (0, 0, 255) or (255, 0, 0).
        const Texel expected =
            picture_between ? Texel{142, 100, 113, 255} : Texel{15, 100, 240, 255};
        const Texel tile = surface_at(2, 1);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(tile[c], expected[c], 2) << c;
        EXPECT_EQ(surface_at(6, 1),
                  picture_between ? (Texel{255, 0, 0, 255}) : (Texel{0, 0, 255, 255}));
    }
}

TEST_P(TilePasses, AnimationsPickTheirFrameByTimeAndOnlySixAct) {
    struct Case {
        const char* name;
        std::vector<float> animations;
        std::uint32_t time_ms;
        int shown;
    };
    const std::vector<float> two = {3, 100, 2, 7, 8, 0, 0, 0};
    const std::vector<float> six = {3, 100, 6, 7, 8, 9, 10, 11};
    std::vector<float> seven;
    for (int k = 0; k < 6; ++k) seven.insert(seven.end(), {float(20 + k), 100, 2, 1, 1, 0, 0, 0});
    seven.insert(seven.end(), {3, 100, 2, 9, 9, 0, 0, 0});
    const Case cases[] = {
        {"first frame", two, 0, 7},
        {"end of the first frame", two, 99, 7},
        {"second frame", two, 150, 8},
        {"round again", two, 250, 7},
        {"fifth frame", six, 450, 11},
        {"a sixth frame shows the base tile", six, 550, 3},
        {"the seventh animation does nothing", seven, 0, 3},
    };
    for (const Case& c : cases) {
        TileMapDraw draw = map(8, 2, {3});
        draw.animations = c.animations;
        draw.time_ms = c.time_ms;
        show(draw);
        EXPECT_EQ(cells(1), std::vector<Texel>{tile_colour(c.shown)}) << c.name;
    }
}

TEST_P(TilePasses, AWrappedLayerScrollsWithAndWithoutWrap) {
    struct Case {
        const char* name;
        bool wrap_x, wrap_y;
        std::int32_t scroll_x, scroll_y;
        std::uint32_t x, y;
        Texel expected;
    };
    const Case cases[] = {
        {"inside", false, false, 10, 0, 53, 3, {252, 0, 15, 255}},
        {"beyond the right edge without wrap", false, false, 10, 0, 60, 3, kBlack},
        {"beyond the right edge with wrap", true, false, 10, 0, 60, 3, {24, 0, 15, 255}},
        {"above the top with wrap", false, true, 0, -2, 5, 0, {20, 0, 230, 255}},
        {"above the top without wrap", false, false, 0, -2, 5, 0, kBlack},
    };
    for (const Case& c : cases) {
        LayerWrapDraw draw = layer();
        draw.wrap_x = c.wrap_x;
        draw.wrap_y = c.wrap_y;
        draw.scroll_x = c.scroll_x;
        draw.scroll_y = c.scroll_y;
        show(draw);
        EXPECT_EQ(surface_at(c.x, c.y), c.expected) << c.name;
    }
}

TEST_P(TilePasses, ALayerAlphaOf128HalvesAWrappedLayer) {
    LayerWrapDraw draw;
    draw.texture = texture(8, 8, solid(8, 8, {255, 255, 255, 255}));
    draw.texture_width = draw.texture_height = 8;
    draw.destination_width = 64;
    draw.destination_height = 48;
    draw.wrap_x = draw.wrap_y = true;
    renderer_->set_texture_alpha(draw.texture, 128);
    show(draw);
    const Texel shown = surface_at(30, 30);
    EXPECT_GE(shown[0], 127);
    EXPECT_LE(shown[0], 129);
}

TEST_P(TilePasses, MissingTexturesLeaveTheirDrawOutAndTheFrameGoesOn) {
    TileMapDraw no_tileset = map(4, 1, {1});
    no_tileset.tileset = TextureHandle{99};
    TileMapDraw no_map = map(4, 1, {1});
    no_map.map = TextureHandle{98};
    LayerWrapDraw no_layer = layer();
    no_layer.texture = TextureHandle{97};
    const TextureHandle green = texture(2, 2, solid(2, 2, {0, 255, 0, 255}));
    renderer_->queue_clear(0, 0, 0, 255);
    ASSERT_TRUE(renderer_->queue_draw_tilemap(no_tileset).ok());
    ASSERT_TRUE(renderer_->queue_draw_tilemap(no_map).ok());
    ASSERT_TRUE(renderer_->queue_draw_layer_wrap(no_layer).ok());
    ASSERT_TRUE(renderer_->queue_draw_texture(green, std::nullopt, {0, 0, 8, 8}).ok());
    renderer_->present();
    EXPECT_EQ(renderer_records(), (std::vector<std::string>{
                                      "Error: Tileset texture not found: TextureHandle(99)",
                                      "Error: Map texture not found: TextureHandle(98)",
                                      "Error: Layer texture not found: TextureHandle(97)",
                                  }));
    EXPECT_EQ(surface_at(4, 4), (Texel{0, 255, 0, 255}));
}

TEST_P(TilePasses, ALayerShaderTakesBothThroughATemporaryTexture) {
    ASSERT_TRUE(
        renderer_->create_shader("pass", wgsl::test_support::frame_with({}), {}, {}, {}).ok());
    ASSERT_TRUE(renderer_->set_layer_shader(1, "pass", {}, {}).ok());
    gpu::testing::start_trace();
    show(map(4, 1, {2, 1}), 1);
    EXPECT_EQ(trace_lines({TraceOp::begin_pass}),
              (std::vector<std::string>{
                  "begin_pass clear_screen target=surface_texture clear",
                  "begin_pass tilemap_to_temp_pass target=tilemap_temp_texture clear",
                  "begin_pass tilemap_shader_to_screen_pass target=surface_texture load"}));
    EXPECT_EQ(cells(3), (std::vector<Texel>{tile_colour(2), tile_colour(1), kBlack}));

    LayerWrapDraw wrap = layer();
    wrap.scroll_x = 10;
    show(wrap, 1);
    EXPECT_EQ(trace_lines({TraceOp::begin_pass}),
              (std::vector<std::string>{
                  "begin_pass clear_screen target=surface_texture clear",
                  "begin_pass layer_wrap_to_temp_pass target=layer_wrap_temp_texture clear",
                  "begin_pass layer_wrap_shader_to_screen_pass target=surface_texture load"}));
    EXPECT_EQ(surface_at(53, 3), (Texel{252, 0, 15, 255}));
    EXPECT_EQ(surface_at(60, 3), kBlack);
}

// A still map drawn again unchanged is shown from a picture of the whole map, made once; the
// picture must show exactly what the map's own shader shows, scrolled and wrapped either way,
// over the clear colour or over a picture, with opaque and half-transparent tiles.
TEST_P(TilePasses, AStillMapShownAgainFromItsPictureLooksTheSame) {
    struct Case {
        const char* name;
        bool wrap_x, wrap_y;
        std::int32_t scroll_x, scroll_y;
        DestRect destination;
        bool over_picture, half_transparent;
    };
    const Case cases[] = {
        {"unscrolled", false, false, 0, 0, {0, 0, 64, 48}, false, false},
        {"scrolled past both edges", false, false, -5, -2, {0, 0, 64, 48}, false, false},
        {"scrolled into the map", false, false, 7, 3, {0, 0, 64, 48}, false, false},
        {"wrapping across", true, false, -5, 3, {0, 0, 64, 48}, false, false},
        {"wrapping down", false, true, 6, -7, {0, 0, 64, 48}, false, false},
        {"wrapping both ways far off", true, true, 1001, -333, {0, 0, 64, 48}, false, false},
        {"on part of the screen", true, true, 3, 1, {10, 6, 30, 20}, false, false},
        {"over a picture", true, false, -5, 0, {0, 0, 64, 48}, true, false},
        {"half transparent over the clear", true, true, 2, 2, {0, 0, 64, 48}, false, true},
        {"half transparent over a picture", false, true, -3, 5, {0, 0, 64, 48}, true, true},
    };
    const TextureHandle red = texture(2, 2, solid(2, 2, {255, 0, 0, 255}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileMapDraw draw = grid(4, 2, 4, {1, 0, 3, 4, 5, -6, 7, 8});
        if (c.half_transparent) {
            Bytes pixels = tileset_pixels(4, 2);
            for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 128;
            renderer_->free_texture(draw.tileset);
            draw.tileset = texture(16, 8, pixels);
        }
        draw.wrap_x = c.wrap_x;
        draw.wrap_y = c.wrap_y;
        draw.scroll_x = c.scroll_x;
        draw.scroll_y = c.scroll_y;
        draw.destination = c.destination;
        std::vector<Bytes> frames;
        std::vector<std::vector<std::string>> passes;
        for (int frame = 0; frame < 3; ++frame) {
            renderer_->queue_clear(0, 40, 0, 255);
            if (c.over_picture) {
                ASSERT_TRUE(renderer_->queue_draw_texture(red, std::nullopt, {0, 0, 32, 48}).ok());
            }
            gpu::testing::start_trace();
            ASSERT_TRUE(renderer_->queue_draw_tilemap(draw).ok());
            renderer_->present();
            frames.push_back(surface());
            passes.push_back(trace_lines({TraceOp::begin_pass}));
        }
        const auto made_picture = [](const std::vector<std::string>& lines) {
            return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                return line.starts_with("begin_pass tilemap_picture_pass");
            });
        };
        EXPECT_EQ(made_picture(passes[0]), 0);
        EXPECT_EQ(made_picture(passes[1]), 1);
        EXPECT_EQ(made_picture(passes[2]), 0);
        EXPECT_TRUE(frames[1] == frames[0]);
        EXPECT_TRUE(frames[2] == frames[0]);
        renderer_->free_texture(draw.map);
        renderer_->free_texture(draw.tileset);
    }
}

// A map's picture is stale as soon as anything it shows changes: a rewritten cell, a tile set
// uploaded again, other tile or tile-set sizes, an animation, another clear colour below. The
// frame right after the change shows the change, and so do the frames after it.
TEST_P(TilePasses, AMapsPictureFollowsEveryChangeOfWhatItShows) {
    struct Case {
        const char* name;
        std::function<void(TileMapDraw&)> change;
        std::uint8_t clear_blue;
        std::vector<Texel> cells;  // then
    };
    const std::array<std::uint8_t, 4> id_7 = encode_tile_id(7);
    const Texel dark_blue{0, 0, 200, 255};
    const Case cases[] = {
        {"a cell rewritten",
         [&](TileMapDraw& draw) {
             ASSERT_TRUE(renderer_->write_texture_region(draw.map, 1, 0, 1, 1, id_7).ok());
         },
         0,
         {tile_colour(2), tile_colour(7), tile_colour(10)}},
        {"the tile set uploaded again",
         [&](TileMapDraw& draw) {
             ASSERT_TRUE(
                 renderer_->update_texture(draw.tileset, solid(32, 8, {9, 8, 7, 255}), 32 * 4)
                     .ok());
         },
         0,
         {Texel{9, 8, 7, 255}, kBlack, Texel{9, 8, 7, 255}}},
        {"six tiles per row instead of eight",
         [](TileMapDraw& draw) { draw.tileset_width = 24; },
         0,
         {tile_colour(2), kBlack, tile_colour(12)}},
        {"tiles twice as wide",
         [](TileMapDraw& draw) { draw.tile_width = 8; },
         0,
         {tile_colour(3), tile_colour(4), kBlack}},
        {"an animation of tile 2",
         [](TileMapDraw& draw) { draw.animations = {2, 100, 2, 7, 8, 0, 0, 0}; },
         0,
         {tile_colour(7), kBlack, tile_colour(10)}},
        {"another clear colour below",
         [](TileMapDraw&) {},
         200,
         {tile_colour(2), dark_blue, tile_colour(10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cells 2, 0 (empty) and 10 from a tile set of 8 x 2 tiles.
        TileMapDraw draw = grid(8, 2, 3, {2, 0, 10});
        const auto frame = [&](std::uint8_t clear_blue) {
            renderer_->queue_clear(0, 0, clear_blue, 255);
            ASSERT_TRUE(renderer_->queue_draw_tilemap(draw).ok());
            renderer_->present();
        };
        frame(0);
        frame(0);  // the picture is made here
        EXPECT_EQ(cells(3), (std::vector<Texel>{tile_colour(2), kBlack, tile_colour(10)}));
        c.change(draw);
        for (int again = 0; again < 3; ++again) {
            frame(c.clear_blue);
            EXPECT_EQ(cells(3), c.cells) << "frame " << again;
        }
        renderer_->free_texture(draw.map);
        renderer_->free_texture(draw.tileset);
    }
}

// Between the clear and a still map, a layer that holds nothing leaves the map straight over the
// clear colour (drawn, and cached, already blended over it); a layer that holds anything shows
// through the map's empty cells, in the first frame and from the map's picture alike.
TEST_P(TilePasses, OnlyABlankLayerBetweenLeavesAMapOverTheClear) {
    const Texel red{255, 0, 0, 255}, clear{0, 0, 200, 255};
    for (const bool layer_drawn : {false, true}) {
        SCOPED_TRACE(layer_drawn ? "a drawn layer" : "a blank layer");
        const TextureHandle layer = target(64, 48);
        if (layer_drawn) {
            draw(layer, [](Canvas& canvas) {
                canvas.set_color(255, 0, 0, 255);
                canvas.fill_rect(4, 0, 8, 8);
            });
        }
        TileMapDraw map = grid(4, 1, 4, {1, 0, 0, 0});
        std::vector<std::string> pipelines;
        for (int frame = 0; frame < 3; ++frame) {
            renderer_->queue_clear(0, 0, 200, 255);
            renderer_->set_current_layer(0);
            ASSERT_TRUE(renderer_->queue_draw_texture(layer, std::nullopt, {0, 0, 64, 48}).ok());
            ASSERT_TRUE(renderer_->queue_draw_tilemap(map).ok());
            renderer_->set_current_layer(std::nullopt);
            gpu::testing::start_trace();
            renderer_->present();
            if (frame == 1) pipelines = trace_lines({TraceOp::set_pipeline});
            EXPECT_EQ(surface_at(2, 1), tile_colour(1)) << "frame " << frame;
            EXPECT_EQ(surface_at(6, 1), layer_drawn ? red : clear) << "frame " << frame;
            EXPECT_EQ(surface_at(14, 1), clear) << "frame " << frame;
        }
        // The picture of a map over another picture keeps the tiles' own alpha.
        const bool own_alpha =
            std::find(pipelines.begin(), pipelines.end(),
                      "set_pipeline tilemap_picture_pipeline") != pipelines.end();
        EXPECT_EQ(own_alpha, layer_drawn);
        renderer_->free_texture(map.map);
        renderer_->free_texture(map.tileset);
        renderer_->free_texture(layer);
    }
}

// An animated map keeps its picture while every animation stays on its frame: each time shows
// the frame the map's own shader picks for it, around the changes of frame too, and the picture
// is made again for each new frame.
TEST_P(TilePasses, AnAnimatedMapsPictureShowsTheFrameOfEachTime) {
    TileMapDraw draw = map(8, 2, {3, 1});
    draw.animations = {3, 100, 2, 7, 8, 0, 0, 0};
    int pictures = 0;
    for (const std::uint32_t time : {0u, 10u, 20u, 60u, 99u, 100u, 101u, 130u, 160u, 199u, 200u,
                                     230u, 260u, 550u, 551u, 552u}) {
        draw.time_ms = time;
        gpu::testing::start_trace();
        show(draw);
        for (const std::string& line : trace_lines({TraceOp::begin_pass}))
            pictures += line.starts_with("begin_pass tilemap_picture_pass") ? 1 : 0;
        const int frame = static_cast<int>(time % 200 / 100);
        EXPECT_EQ(cells(2), (std::vector<Texel>{tile_colour(frame == 0 ? 7 : 8), tile_colour(1)}))
            << "at " << time << " ms";
    }
    EXPECT_GE(pictures, 3);
}

TEST_P(TilePasses, AZeroSizedDestinationDrawsNothing) {
    ASSERT_TRUE(
        renderer_->create_shader("pass", wgsl::test_support::frame_with({}), {}, {}, {}).ok());
    ASSERT_TRUE(renderer_->set_layer_shader(1, "pass", {}, {}).ok());
    TileMapDraw draw = map(4, 1, {1});
    draw.destination.width = 0;
    LayerWrapDraw wrap = layer();
    wrap.destination_height = 0;
    for (const std::optional<std::uint8_t> on_layer :
         {std::optional<std::uint8_t>{}, std::optional<std::uint8_t>{1}}) {
        gpu::testing::start_trace();
        show(draw, on_layer);
        show(wrap, on_layer);
        EXPECT_EQ(
            trace_lines({TraceOp::begin_pass}),
            (std::vector<std::string>{"begin_pass clear_screen target=surface_texture clear",
                                      "begin_pass clear_screen target=surface_texture clear"}));
        EXPECT_EQ(surface_at(2, 2), kBlack);
    }
}

}  // namespace
}  // namespace velto::gfx::test
