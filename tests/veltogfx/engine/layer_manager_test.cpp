// Layers through the engine's commands on the software renderer: sizes, selection, scroll,
// double buffering, animations, tile-map records, scene snapshots and the failure lines.
#include <gtest/gtest.h>

#include <set>

#include "engine/engine_fixture.hpp"
#include "veltobase/log.hpp"

namespace velto::gfx::test {
namespace {

using Clock = LayerManager::Clock;

// Sets just the id and the size; the other fields keep the defaults of the command type. The size
// goes through unchecked, so a test can ask for 0 or for 4294967295, which is what -1 becomes as a
// 32-bit unsigned number.
gfxproto::CreateLayer create_layer(LayerId id, std::uint32_t width, std::uint32_t height) {
    gfxproto::CreateLayer layer;
    layer.id = id;
    layer.width = width;
    layer.height = height;
    return layer;
}

// The number of tiles is not compared with width * height. Tests rely on this: {1, 2, 3} for a 2 x
// 2 map is one tile short and makes the map texture fail while the command itself still runs.
gfxproto::CreateTilemap tile_map(LayerId id, std::vector<std::int32_t> tiles, std::uint32_t width,
                                 std::uint32_t height) {
    gfxproto::CreateTilemap map;
    map.layer_id = id;
    map.width = width;
    map.height = height;
    map.tile_width = 16;
    map.tile_height = 16;
    map.tileset = "TILES";
    map.tiles = std::move(tiles);
    return map;
}

// Keeps the order of the lines and drops those of other streams. Each text still ends in its
// newline, so full comparisons must include "\n" in what they expect.
std::vector<std::string> stderr_lines(log::Capture& capture) {
    std::vector<std::string> lines;
    for (const log::CapturedLine& line : capture.take()) {
        if (line.stream == log::Stream::err) lines.push_back(line.text);
    }
    return lines;
}

// The one line on standard error starts with `start`.
void expect_one_line_starting(log::Capture& capture, std::string_view start) {
    const std::vector<std::string> lines = stderr_lines(capture);
    // A failed ASSERT returns from this helper alone, not from the test that called it. It is
    // needed before lines[0], which would be out of bounds when nothing was printed.
    ASSERT_EQ(lines.size(), 1u);
    // With start position 0, rfind can match nowhere but at the beginning: it gives 0 for a prefix
    // and npos for anything else. The tail of the line, the renderer's own reason, is left open.
    EXPECT_EQ(lines[0].rfind(start, 0), 0u) << lines[0];
}

// ---- sizes

TEST_F(EngineTest, RecreatingALayerKeepsItsPixelsOnlyAtTheSameSize) {
    run(create_layer(2, 4, 4));
    const auto front = engine->layers().front_texture(2);
    ASSERT_TRUE(front);
    // A colour that a new texture does not have, so the pixel checks below can tell a kept texture
    // from a fresh one.
    fill(*front, kRed);
    run(create_layer(2, 4, 4));
    // Same size: both the handle and the red pixel survive, so a program may repeat its create
    // command without losing the picture.
    EXPECT_EQ(engine->layers().front_texture(2), front);
    EXPECT_EQ(front_pixel(2, 0, 0), kRed);
    // One column more is enough to replace the texture: the handle changes, the new one measures 5
    // x 4 and starts clear instead of taking over the red pixels.
    run(create_layer(2, 5, 4));
    EXPECT_NE(engine->layers().front_texture(2), front);
    EXPECT_EQ(renderer->texture_info(*engine->layers().front_texture(2)), (Size{5, 4}));
    EXPECT_EQ(front_pixel(2, 0, 0), kClear);
    EXPECT_EQ(*engine->layers().params(2), (LayerParams{5, 4, 1.0f, 0, 0, false, false}));
}

TEST_F(EngineTest, LayerSizesTheRendererCannotHoldAreRefusedBeforeAllocating) {
    // A low limit lets small numbers reach both sides of it: 65 is the first size refused and 64,
    // tried at the end, the last one accepted.
    renderer->set_max_texture_size(64);
    struct Case {
        std::uint32_t width, height;
        std::string line;
    };
    // A negative size arrives as a very large unsigned one.
    const Case cases[] = {
        {4294967295u, 10,
         "[veltogfx] Failed to create layer 7 texture (4294967295x10): Render target "
         "4294967295 x 10 is larger than the GPU allows (64)\n"},
        {65, 65,
         "[veltogfx] Failed to create layer 7 texture (65x65): Render target 65 x 65 is larger "
         "than the GPU allows (64)\n"},
        {0, 5,
         "[veltogfx] Failed to create layer 7 texture (0x5): Cannot create a texture of zero "
         "size (0 x 5)\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that the whole list of error lines can be compared with
        // the single expected one.
        log::Capture capture;
        run(create_layer(7, c.width, c.height));
        EXPECT_EQ(stderr_lines(capture), std::vector<std::string>{c.line});
        // A refused layer must leave no texture behind, since later commands take the presence of
        // a texture as leave to draw.
        EXPECT_FALSE(engine->layers().front_texture(7));
        // Drawing on it is skipped.
        EXPECT_FALSE(engine->draw_target_for(7));
    }
    // Exactly at the limit both textures of the pair, front and back, are made and nothing is
    // printed.
    log::Capture capture;
    run(create_layer(7, 64, 64));
    EXPECT_TRUE(stderr_lines(capture).empty());
    EXPECT_TRUE(engine->layers().front_texture(7));
    EXPECT_TRUE(engine->layers().back_texture(7));
}

// ---- selection, options and scroll

TEST_F(EngineTest, SetLayerAlwaysSelectsAndCreatesOnlyWithOptions) {
    struct Case {
        const char* name;
        gfxproto::SetLayer command;
        std::optional<LayerParams> after;
    };
    // An empty optional means that the command does not name the option, which differs from naming
    // it with its default value such as false.
    const auto set = [](LayerId id, std::optional<float> alpha, std::optional<bool> wrap_x,
                        std::optional<bool> wrap_y) {
        gfxproto::SetLayer command;
        command.id = id;
        command.alpha = alpha;
        command.wrap_x = wrap_x;
        command.wrap_y = wrap_y;
        return command;
    };
    // The id alone selects the layer but makes neither parameters nor textures. A single option is
    // enough to create it at screen size, with alpha 1.0, no scroll and no wrapping for whatever
    // was not named.
    const Case cases[] = {
        {"only_the_id", set(20, {}, {}, {}), std::nullopt},
        {"alpha", set(21, 0.25f, {}, {}), LayerParams{kWidth, kHeight, 0.25f, 0, 0, false, false}},
        {"wrap_x", set(22, {}, true, {}), LayerParams{kWidth, kHeight, 1.0f, 0, 0, true, false}},
        {"all", set(23, 0.5f, false, true), LayerParams{kWidth, kHeight, 0.5f, 0, 0, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(run(c.command).reply);
        EXPECT_EQ(engine->layers().current_layer(), c.command.id);
        const LayerParams* params = engine->layers().params(c.command.id);
        // Presence is compared first without stopping the test; the condition below then keeps a
        // missing layer from being dereferenced, and the remaining cases still run.
        EXPECT_EQ(params != nullptr, c.after.has_value());
        if (params && c.after) {
            EXPECT_EQ(*params, *c.after);
        }
        EXPECT_EQ(engine->layers().front_texture(c.command.id).has_value(), c.after.has_value());
    }
    // Options on an existing layer change only what they name.
    run(create_layer(30, 2, 2));
    // Just wrap_y is named, so the size stays 2 x 2 instead of becoming the screen's, and alpha
    // and wrap_x keep their values.
    run(set(30, {}, {}, true));
    EXPECT_EQ(*engine->layers().params(30), (LayerParams{2, 2, 1.0f, 0, 0, false, true}));
}

// No layer 9 exists beforehand, so the scroll command has to make it, at screen width. The offset
// -5 must come back negative, neither clamped to 0 nor wrapped to a large unsigned number.
TEST_F(EngineTest, ScrollCreatesTheLayerAndKeepsSignedOffsets) {
    gfxproto::SetScroll scroll;
    scroll.layer = 9;
    scroll.x = -5;
    scroll.y = 12;
    run(scroll);
    ASSERT_TRUE(engine->layers().params(9));
    EXPECT_EQ(engine->layers().params(9)->scroll_x, -5);
    EXPECT_EQ(engine->layers().params(9)->scroll_y, 12);
    EXPECT_EQ(engine->layers().params(9)->width, kWidth);
}

// ---- double buffering

TEST_F(EngineTest, OnlyTheLayersDrawnInAFrameSwap) {
    for (LayerId id : {1, 2, 3}) run(create_layer(id, 4, 4));
    // Layer 3 is not painted below. If it swapped too, its front handle would change, even though
    // both of its textures look alike.
    const auto untouched = engine->layers().front_texture(3);
    run(gfxproto::BeginFrame{});
    for (LayerId id : {1, 2}) {
        paint(id, kRed);
    }
    // Counted after the frame has begun and the layers are painted, so the difference taken later
    // holds the copies of the frame's end alone.
    const std::size_t blits = calls_starting("blit(");
    run(gfxproto::EndFrame{});
    EXPECT_EQ(front_pixel(1, 0, 0), kRed);
    EXPECT_EQ(front_pixel(2, 0, 0), kRed);
    EXPECT_EQ(engine->layers().front_texture(3), untouched);
    // Each swapped layer's new back starts as a copy of what it now shows.
    EXPECT_EQ(calls_starting("blit(") - blits, 2u);
    // Without the copy this texture, which was the front until the swap, would still be clear, and
    // the next frame would start from an outdated picture.
    EXPECT_EQ(renderer->pixel(*engine->layers().back_texture(1), 0, 0), kRed);
}

// A frame starts from what each layer shows; a back that already holds that copy is not copied
// again, while one drawn on since (in a frame or outside one) is.
TEST_F(EngineTest, AFrameStartCopiesOnlyLayersWhoseBackWasDrawnOnSince) {
    for (LayerId id : {1, 2}) run(create_layer(id, 4, 4));
    // An empty frame first, so that every back holds a copy of its front; the second start then
    // has nothing to copy.
    run(gfxproto::BeginFrame{});
    run(gfxproto::EndFrame{});
    std::size_t blits = calls_starting("blit(");
    run(gfxproto::BeginFrame{});
    EXPECT_EQ(calls_starting("blit(") - blits, 0u);
    paint(1, kRed);
    // The swap copies layer 1's new front to its back again. Layer 1 therefore needs no copy at
    // the next start, and the one blit counted there belongs to layer 2.
    run(gfxproto::EndFrame{});
    // Outside a frame the drawing shows at once and the back takes a copy; a back handed out
    // for drawing since may differ, so the next frame starts by copying the front over it.
    plot(2, 1, 1, kGreen);
    (void)engine->draw_target_for(2);
    blits = calls_starting("blit(");
    run(gfxproto::BeginFrame{});
    EXPECT_EQ(calls_starting("blit(") - blits, 1u);
    paint(1, kBlue);  // drawn on the back of a frame started from red
    run(gfxproto::EndFrame{});
    EXPECT_EQ(front_pixel(1, 0, 0), kBlue);
    // Nothing was painted on layer 2 inside the frame, so the green pixel drawn outside it must
    // still be there, in front and back alike.
    EXPECT_EQ(front_pixel(2, 1, 1), kGreen);
    EXPECT_EQ(renderer->pixel(*engine->layers().back_texture(2), 1, 1), kGreen);
}

TEST_F(EngineTest, FailedCopiesBetweenALayersTexturesAreReportedAndTheLoopGoesOn) {
    for (LayerId id : {2, 3}) run(create_layer(id, 4, 4));
    // Layer 2 loses its back texture behind the engine's back.
    renderer->free_texture(*engine->layers().back_texture(2));
    // From here on the layer still holds a handle, but the renderer finds no texture for it.
    renderer->flush_freed_textures();
    {
        // The inner block gives each command its own capture, so the line from the frame's start
        // does not mix with the one from its end.
        log::Capture capture;
        run(gfxproto::BeginFrame{});
        EXPECT_EQ(stderr_lines(capture),
                  std::vector<std::string>{"[veltogfx] ERROR in begin_frame blit layer 2: blit: "
                                           "destination texture not found\n"});
    }
    paint(2, kRed);  // into the lost texture: nothing is drawn
    paint(3, kGreen);
    log::Capture capture;
    // The swap has turned the roles round: the lost back is now the front, so this copy fails on
    // its source where the one at the frame's start failed on its destination.
    run(gfxproto::EndFrame{});
    EXPECT_EQ(stderr_lines(capture),
              std::vector<std::string>{"[veltogfx] ERROR in swap_and_prepare blit layer 2: blit: "
                                       "source texture not found\n"});
    EXPECT_EQ(front_pixel(3, 0, 0), kGreen);  // the other layer swapped all the same
}

TEST_F(EngineTest, ResetLayersLeavesLayerZeroAndKeepsTheSceneStack) {
    // Layer 5 exists before the snapshot, so the reset has something to remove while the saved
    // scene must stay on the stack.
    run(create_layer(5, 2, 2));
    run(gfxproto::SceneSnapshot{});
    // Left open on purpose: the reset has to close the frame as well.
    run(gfxproto::BeginFrame{});
    const auto old_screen = engine->layers().front_texture(0);
    run(gfxproto::ResetLayers{});
    EXPECT_FALSE(engine->layers().params(5));
    EXPECT_FALSE(engine->layers().front_texture(5));
    EXPECT_FALSE(engine->layers().frame_open());
    EXPECT_EQ(engine->layers().current_layer(), 0);
    // Layer 0 is not kept but made anew: it has another handle, and its old texture is freed
    // exactly once.
    EXPECT_NE(engine->layers().front_texture(0), old_screen);
    EXPECT_EQ(engine->layers().scene_depth(), 1u);
    EXPECT_EQ(calls_starting("free_texture(" + debug_text(*old_screen) + ")"), 1u);
}

TEST_F(EngineTest, FreeLayerStopsShowingItAndTheNextDrawingMakesItAtScreenSize) {
    run(create_layer(6, 2, 2));
    const auto textures = engine->layers().front_texture(6);
    run(gfxproto::FreeLayer{6});
    EXPECT_FALSE(engine->layers().params(6));
    EXPECT_EQ(engine->layers().front_texture(6), textures);  // its textures stay
    // The drawing function may be empty; asking to draw on the layer is what brings its parameters
    // back. The width is then the screen's and not the 2 it was created with.
    engine->draw_on_layer(6, [](Canvas&) {});
    ASSERT_TRUE(engine->layers().params(6));
    EXPECT_EQ(engine->layers().params(6)->width, kWidth);
}

// ---- the image slots

TEST_F(EngineTest, DrawingOnABoundSlotGoesToTheImagesRenderTarget) {
    // Four bytes for each of four pixels. The first becomes (200, 0, 0, 255), the other three stay
    // fully transparent.
    Pixels pixels(2 * 2 * 4, 0);
    pixels[0] = 200;
    pixels[3] = 255;
    engine->textures().insert_pixels(*renderer, "CANVAS", ImageData{pixels, 2, 2, {}, {}, {}});
    // The sprite texture is made first, so that the change to a render target has one to drop.
    // Keeping both would leave the sprite showing the picture from before the drawing.
    const auto sprite = engine->textures().ensure_sprite_texture(*renderer, "CANVAS");
    ASSERT_TRUE(sprite);
    engine->textures().bind_slot(100, "CANVAS");
    const auto target = engine->draw_target_for(100);
    ASSERT_TRUE(target);
    EXPECT_EQ(engine->textures().render_target("CANVAS"), target);
    EXPECT_EQ(renderer->pixel(*target, 0, 0), (Rgba{200, 0, 0, 255}));  // made from the pixels
    EXPECT_FALSE(engine->textures().sprite_texture("CANVAS"));
    EXPECT_EQ(calls_starting("free_texture(" + debug_text(*sprite) + ")"), 1u);
    // A bound slot is no layer, so no layer parameters may appear under its number.
    EXPECT_FALSE(engine->layers().params(100));
    // A slot without an image is an ordinary layer.
    EXPECT_TRUE(engine->draw_target_for(101));
    EXPECT_TRUE(engine->layers().params(101));
}

// ---- animations

class LayerAnimationTest : public EngineTest {
  protected:
    LayerAnimationTest() {
        for (auto [id, color] : {std::pair{LayerId(1), kRed}, std::pair{LayerId(2), kGreen},
                                 std::pair{LayerId(3), kClear}}) {
            run(create_layer(id, 4, 4));
            // Each frame layer gets its own colour, so the pixel shown by the animated layer tells
            // which frame was drawn last.
            fill(*engine->layers().front_texture(id), color);
        }
    }

    void animate(LayerId id, std::vector<LayerId> frames, std::uint32_t frame_time) {
        // The starting time is passed in, so the tests choose every elapsed time themselves and
        // never wait.
        engine->layers().set_animation(id, std::move(frames), frame_time, start);
    }

    // Ticks, publishes what was drawn and gives the layer's shown pixel.
    Rgba shown_after(LayerId id, std::chrono::milliseconds elapsed) {
        engine->layers().tick_animations(*renderer, start + elapsed);
        // The tick's drawing becomes visible to front_pixel through this swap; no frame needs to
        // be opened for it.
        engine->layers().swap_and_prepare(*renderer);
        return front_pixel(id, 0, 0);
    }

    // Read once for each test; every tick adds its offset to this same moment, so the offsets
    // count from the animation's start and not from the previous tick.
    Clock::time_point start = Clock::now();
};

TEST_F(LayerAnimationTest, FramesFollowEachOtherEveryFrameTime) {
    run(create_layer(10, 4, 4));
    animate(10, {1, 2}, 100);
    // Frame layers are shown only through the animation; their pictures stay.
    EXPECT_FALSE(engine->layers().params(1));
    EXPECT_TRUE(engine->layers().front_texture(1));
    // One millisecond before the first frame is due nothing is drawn, and layer 10 still shows its
    // own clear texture.
    EXPECT_EQ(shown_after(10, std::chrono::milliseconds(99)), kClear);
    EXPECT_EQ(shown_after(10, std::chrono::milliseconds(100)), kGreen);  // frames[1] first
    // Just 50 ms after the last change, so the picture stays. At 200 ms the list of two has run
    // out and starts again at frames[0], which is red.
    EXPECT_EQ(shown_after(10, std::chrono::milliseconds(150)), kGreen);
    EXPECT_EQ(shown_after(10, std::chrono::milliseconds(200)), kRed);
}

TEST_F(LayerAnimationTest, SingleFrameRedrawsAndEmptyListNeverDraws) {
    run(create_layer(10, 4, 4));
    run(create_layer(11, 4, 4));
    animate(10, {2}, 50);
    animate(11, {}, 50);
    // Drawings made before this point are skipped in the loop below, which starts at this index.
    const std::size_t drawings = renderer->drawings().size();
    EXPECT_EQ(shown_after(10, std::chrono::milliseconds(50)), kGreen);
    // Overpaints the green that is shown, so that green at 100 ms proves a second drawing and not
    // just a leftover of the first.
    fill(*engine->layers().front_texture(10), kBlue);
    EXPECT_EQ(shown_after(10, std::chrono::milliseconds(100)), kGreen);
    // Both textures of the pair are watched, as a drawing could land on either of them.
    const std::set<TextureHandle> layer_11{*engine->layers().front_texture(11),
                                           *engine->layers().back_texture(11)};
    for (std::size_t i = drawings; i < renderer->drawings().size(); ++i)
        EXPECT_FALSE(layer_11.contains(renderer->drawings()[i].target));
}

TEST_F(LayerAnimationTest, DestroyingAnAnimatedLayerFreesItsFrameLayersPictures) {
    run(create_layer(10, 4, 4));
    animate(10, {1, 2}, 100);
    // The handles are read beforehand because the layers give none once they are destroyed.
    const auto first = *engine->layers().front_texture(1);
    const auto second = *engine->layers().front_texture(2);
    run(gfxproto::DestroyLayer{10});
    EXPECT_FALSE(engine->layers().animation(10));
    EXPECT_FALSE(engine->layers().front_texture(1));
    EXPECT_FALSE(engine->layers().front_texture(2));
    // Exactly one: none would leak the picture, and two would free a handle twice.
    EXPECT_EQ(calls_starting("free_texture(" + debug_text(first) + ")"), 1u);
    EXPECT_EQ(calls_starting("free_texture(" + debug_text(second) + ")"), 1u);
}

// ---- tile maps

TEST_F(EngineTest, TileMapRecordsKeepTheirMapTexture) {
    run(tile_map(40, {1, 2, -3, 0}, 2, 2));
    const LayerTileMap* map = engine->layers().tile_map(40);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->tiles, (std::vector<std::int32_t>{1, 2, -3, 0}));
    ASSERT_TRUE(map->map_texture);
    // Tiles are stored row by row, so x 0, y 1 is index 1 * 2 + 0 = 2, the tile -3. It reads back
    // as red 3 with blue 128.
    EXPECT_EQ(renderer->pixel(*map->map_texture, 0, 1), (Rgba{3, 0, 128, 255}));
    // The layer itself is neither made nor resized.
    EXPECT_FALSE(engine->layers().params(40));
    EXPECT_FALSE(engine->layers().front_texture(40));

    // A copy of the handle, since the next command replaces the record that map points to.
    const TextureHandle old = *map->map_texture;
    run(tile_map(40, {5}, 1, 1));
    EXPECT_EQ(calls_starting("free_texture(" + debug_text(old) + ")"), 1u);
    const TextureHandle replaced = *engine->layers().tile_map(40)->map_texture;
    run(gfxproto::DestroyTilemap{40});
    EXPECT_FALSE(engine->layers().tile_map(40));
    EXPECT_EQ(calls_starting("free_texture(" + debug_text(replaced) + ")"), 1u);
}

TEST_F(EngineTest, TileMapWhoseTextureCannotBeMadeIsKeptWithoutOne) {
    log::Capture capture;
    run(tile_map(41, {1, 2, 3}, 2, 2));  // one tile short
    const LayerTileMap* map = engine->layers().tile_map(41);
    ASSERT_TRUE(map);
    // The record stays with its tiles but without a texture, so code that uses map_texture has to
    // test it first.
    EXPECT_FALSE(map->map_texture);
    expect_one_line_starting(capture,
                             "[veltogfx::commands] Warning: Failed to create map texture for "
                             "tilemap: ");
}

// ---- scenes

TEST_F(EngineTest, SceneRestoreBringsBackTheLayersEmptyAndTheTileMaps) {
    run(create_layer(1, 4, 4));
    fill(*engine->layers().front_texture(1), kRed);
    run(tile_map(1, {1, 2, 3, 4}, 2, 2));
    const TextureHandle old_map = *engine->layers().tile_map(1)->map_texture;
    // Layer 1 is made current before the snapshot, so that the restore must undo the later choice
    // of layer 2.
    gfxproto::SetLayer select;
    select.id = 1;
    run(select);
    run(gfxproto::SceneSnapshot{});

    run(create_layer(2, 4, 4));  // made inside the scene
    select.id = 2;
    run(select);
    run(gfxproto::SceneRestore{});

    // A restore takes its scene off the stack, so each snapshot can be restored once.
    EXPECT_EQ(engine->layers().scene_depth(), 0u);
    EXPECT_FALSE(engine->layers().params(2));
    EXPECT_FALSE(engine->layers().front_texture(2));
    EXPECT_EQ(engine->layers().current_layer(), 1);
    ASSERT_TRUE(engine->layers().params(1));
    EXPECT_EQ(engine->layers().params(1)->width, 4u);
    EXPECT_EQ(front_pixel(1, 0, 0), kClear);  // the pixels are not part of a scene
    ASSERT_TRUE(engine->layers().tile_map(1));
    ASSERT_TRUE(engine->layers().tile_map(1)->map_texture);
    // The new handle shows that the map texture was built again from the saved tiles rather than
    // kept.
    EXPECT_NE(*engine->layers().tile_map(1)->map_texture, old_map);
    EXPECT_EQ(engine->layers().tile_map(1)->tiles, (std::vector<std::int32_t>{1, 2, 3, 4}));

    (void)renderer->take_calls();
    // Restoring without a saved scene does nothing at all: the record of calls, emptied just
    // before, stays empty.
    run(gfxproto::SceneRestore{});  // the stack is empty now
    EXPECT_TRUE(renderer->calls().empty());
}

TEST_F(EngineTest, SceneRestoreReportsATileMapItCannotRemake) {
    run(tile_map(3, {1, 2, 3}, 2, 2));  // one tile short: no map texture
    run(gfxproto::SceneSnapshot{});
    // Opened after the tile map command, whose own warning would otherwise be a second line and
    // break the check for exactly one.
    log::Capture capture;
    run(gfxproto::SceneRestore{});
    ASSERT_TRUE(engine->layers().tile_map(3));
    EXPECT_FALSE(engine->layers().tile_map(3)->map_texture);
    expect_one_line_starting(capture,
                             "[veltogfx] FATAL: Failed to recreate map texture for layer 3 after "
                             "scene restore: ");
}

}  // namespace
}  // namespace velto::gfx::test
