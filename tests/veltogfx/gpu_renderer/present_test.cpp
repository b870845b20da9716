// Frames on the window surface: the passes of a frame on the trace, acquisition outcomes, the
// letterbox, shader routes, the cursor, capture and deferred releases, read back exactly.
#include <SDL.h>

#include "../wgsl/shader_fixtures.hpp"
#include "renderer_fixture.hpp"

namespace velto::gfx::test {
namespace {

using gpu::testing::TraceOp;
using Texel = std::array<std::uint8_t, 4>;
using wgsl::test_support::frame_with;

class Present : public GpuRendererTest {
  protected:
    // The level is raised to trace because the record of a skipped empty frame is expected among
    // the log lines. Records from opening the window are then taken and dropped, so a test sees
    // only its own.
    void SetUp() override {
        GpuRendererTest::SetUp();
        log::set_max_level(log::MaxLevel::trace);
        records();
    }
    void TearDown() override {
        // The level is set outside the fixture's own state, so it is put back for the tests that
        // follow.
        log::set_max_level(log::MaxLevel::warn);
        GpuRendererTest::TearDown();
    }
    std::vector<std::string> records() { return renderer_records(); }
    Texel at(std::uint32_t x, std::uint32_t y) { return surface_at(x, y); }
    // A failed ASSERT returns from this helper only; the calling test carries on with the quad
    // missing.
    void quad(TextureHandle texture, DestRect destination) {
        ASSERT_TRUE(renderer_->queue_draw_texture(texture, std::nullopt, destination).ok());
    }
    // Moves the pointer to window (x, y) through the window system's queue.
    void move_mouse(std::int32_t x, std::int32_t y) {
        // What the window system sends on its own (the pointer entering the window) goes first.
        for (int quiet = 0, i = 0; quiet < 3 && i < 100; ++i) {
            // Three empty polls in a row count as quiet, and one event starts the count again. The
            // limit of 100 polls, 5 ms apart, ends the wait after about half a second even if
            // events keep coming.
            quiet = renderer_->take_window_events().empty() ? quiet + 1 : 0;
            SDL_Delay(5);
        }
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        const auto events = renderer_->take_window_events();
        ASSERT_FALSE(events.empty());
        // Only the last event is compared, so others may come before it in the same poll.
        ASSERT_EQ(events.back(), (WindowInputEvent{input::MouseMove{x, y}}));
    }
};
VELTO_ON_EACH_GPU_BACKEND(Present);

TEST_P(Present, TheBatchingExampleMakesClearBatchTileMapBatch) {
    const TextureHandle a = texture(8, 8, solid(8, 8, {255, 0, 0, 255}));
    const TextureHandle s = texture(8, 8, solid(8, 8, {0, 255, 0, 255}));
    const TextureHandle tiles = texture(4, 4, solid(4, 4, {0, 0, 255, 255}));
    const auto map = renderer_->create_tilemap_texture(1, 1, std::vector<std::int32_t>{1});
    ASSERT_TRUE(map.ok());
    gpu::testing::start_trace();
    renderer_->queue_clear(0, 0, 0, 255);
    renderer_->set_current_layer(0);
    quad(a, {0, 0, 8, 8});
    renderer_->set_current_layer(std::nullopt);
    // Neither sprite has a shader, so their quads at x 8 and x 16 can share one range of 12
    // indices.
    for (std::uint16_t sprite : {1, 2}) {
        renderer_->set_current_sprite(sprite);
        quad(s, {8 * sprite, 0, 8, 8});
    }
    renderer_->set_current_sprite(std::nullopt);
    TileMapDraw draw;
    draw.tileset = tiles;
    draw.map = *map;
    draw.map_width = draw.map_height = 1;
    draw.tile_width = draw.tile_height = draw.tileset_width = draw.tileset_height = 4;
    draw.destination = {0, 16, 4, 4};
    // The tile map is queued between quads of the same texture s. The quad after it may not join
    // the earlier range, or it would be drawn before the map.
    ASSERT_TRUE(renderer_->queue_draw_tilemap(draw).ok());
    renderer_->set_current_sprite(3);
    quad(s, {24, 0, 8, 8});
    renderer_->set_current_sprite(std::nullopt);
    renderer_->present();
    // The lines come in trace order, whatever the order of the ops in the filter. The tile-map
    // pass binds a 16-bit index buffer of its own, so the pass after it has to bind screen_ib
    // again, and goes on at index 18 of the same buffer.
    EXPECT_EQ(trace_lines({TraceOp::begin_pass, TraceOp::set_pipeline, TraceOp::draw_indexed,
                           TraceOp::set_index_buffer, TraceOp::submit, TraceOp::present}),
              (std::vector<std::string>{
                  "begin_pass clear_screen target=surface_texture clear",
                  "begin_pass present_draws target=surface_texture load",
                  "set_index_buffer screen_ib bits=32",
                  "set_pipeline screen_blend_pipeline",
                  "draw_indexed first=0 count=6",
                  "set_pipeline screen_blend_pipeline",
                  "draw_indexed first=6 count=12",
                  "begin_pass tilemap_pass target=surface_texture load",
                  "set_pipeline tilemap_pipeline",
                  "set_index_buffer viewport_quad_ib bits=16",
                  "draw_indexed first=0 count=6",
                  "begin_pass present_draws target=surface_texture load",
                  "set_index_buffer screen_ib bits=32",
                  "set_pipeline screen_blend_pipeline",
                  "draw_indexed first=18 count=6",
                  "submit",
                  "present surface_texture",
              }));
    EXPECT_EQ(at(4, 4), (Texel{255, 0, 0, 255}));
    // x 20 lies in sprite 2's quad (16 to 23) and x 28 in sprite 3's (24 to 31), so both sides of
    // the tile map are sampled.
    EXPECT_EQ(at(20, 4), (Texel{0, 255, 0, 255}));
    EXPECT_EQ(at(28, 4), (Texel{0, 255, 0, 255}));
    EXPECT_EQ(at(2, 18), (Texel{0, 0, 255, 255}));
    EXPECT_EQ(at(40, 40), (Texel{0, 0, 0, 255}));
}

TEST_P(Present, UnknownTexturesDrawAndLogNothing) {
    // The clear is queued with alpha 0, yet the surface is expected to read back opaque.
    renderer_->queue_clear(10, 20, 30, 0);
    // The quad would cover the whole window, so anything drawn for the unknown handle would change
    // the comparison below.
    quad(TextureHandle{4242}, {0, 0, 64, 48});
    ASSERT_TRUE(
        renderer_->queue_draw_texture_region(TextureHandle{4243}, std::nullopt, {}, {}).ok());
    renderer_->present();
    EXPECT_EQ(records(), std::vector<std::string>{});
    EXPECT_EQ(surface(), solid(64, 48, {10, 20, 30, 255}));
}

TEST_P(Present, AnEmptyFrameLogsItsTraceLineShowsNothingAndStillFrees) {
    const TextureHandle t = texture(2, 2, solid(2, 2, {1, 2, 3, 255}));
    // Freeing is deferred to the next present, and an empty frame has to carry it out too;
    // otherwise textures freed while nothing is drawn would pile up.
    renderer_->free_texture(t);
    gpu::testing::start_trace();
    renderer_->present();
    EXPECT_EQ(records(), std::vector<std::string>{"[veltogfx] present: skipping empty frame"});
    EXPECT_EQ(trace_lines({TraceOp::begin_pass, TraceOp::present}), std::vector<std::string>{});
    EXPECT_FALSE(renderer_->texture_info(t).has_value());
}

TEST_P(Present, FailedAcquisitionsDropTheFrameAndTheNextOneDraws) {
    using gpu::SurfaceStatus;
    struct Case {
        SurfaceStatus outcome;
        std::string record;
    };
    const Case cases[] = {
        {SurfaceStatus::outdated, "Warning: Surface lost/outdated, reconfiguring"},
        {SurfaceStatus::lost, "Warning: Surface lost/outdated, reconfiguring"},
        {SurfaceStatus::timeout, "Error: Failed to get surface texture: Timeout"},
        {SurfaceStatus::occluded, "Error: Failed to get surface texture: Occluded"},
        {SurfaceStatus::validation, "Error: Failed to get surface texture: Validation"},
    };
    for (const Case& c : cases) {
        // Each case starts by showing black, since the case before left (0, 90, 0) on the surface.
        // Black is then what must remain when the red frame is dropped.
        renderer_->queue_clear(0, 0, 0, 255);
        renderer_->present();
        const float clock = renderer_->frame_time_total();
        // The outcome is queued after the black frame has been presented, so it meets the
        // acquisition of the red one.
        gpu::testing::queue_surface_outcomes({c.outcome});
        renderer_->queue_clear(200, 0, 0, 255);
        renderer_->present();
        EXPECT_EQ(records(), std::vector<std::string>{c.record}) << c.record;
        // The dropped frame's items are discarded and not kept for the next present.
        EXPECT_EQ(renderer_->present_list_size(), 0u);
        EXPECT_EQ(at(1, 1), (Texel{0, 0, 0, 255})) << c.record;
        // The clock moves on by one sixtieth of a second although nothing was shown.
        EXPECT_FLOAT_EQ(renderer_->frame_time_total(), clock + 1.0f / 60.0f);
        renderer_->queue_clear(0, 90, 0, 255);
        renderer_->present();
        EXPECT_EQ(at(1, 1), (Texel{0, 90, 0, 255})) << c.record;
    }
}

TEST_P(Present, ThePassThroughShaderAtHalfAlphaOverBlack) {
    ASSERT_TRUE(renderer_->create_shader("pass", frame_with({}), {}, {}, {}).ok());
    ASSERT_TRUE(renderer_->set_sprite_shader(1, "pass", {}, {}).ok());
    // White at alpha 0.5 over black is 127.5, which may round either way, hence the range 127 to
    // 128 below.
    renderer_->set_sprite_shader_alpha(1, 0.5f);
    const TextureHandle white = texture(8, 8, solid(8, 8, {255, 255, 255, 255}));
    gpu::testing::start_trace();
    renderer_->queue_clear(0, 0, 0, 255);
    renderer_->set_current_sprite(1);
    quad(white, {0, 0, 8, 8});
    renderer_->set_current_sprite(std::nullopt);
    renderer_->present();
    const auto lines = trace_lines({TraceOp::set_pipeline, TraceOp::set_bind_group});
    // The clear sets no pipeline, so the shaded quad accounts for both lines. The bind group's
    // name carries the sprite number.
    EXPECT_EQ(lines, (std::vector<std::string>{"set_pipeline shader_pipeline_blend_pass",
                                               "set_bind_group shader_bg_sprite_1"}));
    const Texel shown = at(4, 4);
    EXPECT_GE(shown[0], 127);
    EXPECT_LE(shown[0], 128);
    EXPECT_EQ(at(10, 4), (Texel{0, 0, 0, 255}));
}

TEST_P(Present, TheCursorComesLastAtTheMouseMinusTheHotspot) {
    ASSERT_TRUE(renderer_->set_cursor_image(solid(2, 2, {255, 0, 0, 255}), 2, 2, 1, 1).ok());
    // The pointer is moved before the trace starts and before anything is queued; the cursor is
    // placed from the position the renderer last took from the window's events.
    move_mouse(20, 10);
    const TextureHandle blue = texture(4, 4, solid(4, 4, {0, 0, 255, 255}));
    gpu::testing::start_trace();
    renderer_->queue_clear(0, 0, 0, 255);
    // Blue covers the whole window, so the cursor shows only if it is drawn after the frame's own
    // items.
    quad(blue, {0, 0, 64, 48});
    renderer_->present();
    const auto passes = trace_lines({TraceOp::begin_pass});
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes.back(), "begin_pass cursor_pass target=surface_texture load");
    // Mouse (20, 10) minus hotspot (1, 1) puts the top left texel at (19, 9). The 2 x 2 image
    // covers x 19 to 20 and y 9 to 10, so (21, 11) and (18, 9) lie just outside it.
    EXPECT_EQ(at(19, 9), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(at(20, 10), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(at(21, 11), (Texel{0, 0, 255, 255}));
    EXPECT_EQ(at(18, 9), (Texel{0, 0, 255, 255}));
}

TEST_P(Present, ASecondCursorImageFreesTheFirst) {
    ASSERT_TRUE(renderer_->set_cursor_image(solid(2, 2, {255, 0, 0, 255}), 2, 2, 0, 0).ok());
    // The handle is kept here because cursor() gives the second one after the next call.
    const TextureHandle first = renderer_->cursor().value();
    ASSERT_TRUE(renderer_->set_cursor_image(solid(3, 3, {0, 255, 0, 255}), 3, 3, 0, 0).ok());
    const TextureHandle second = renderer_->cursor().value();
    // Four bytes are too few for a 2 x 2 image, which needs 16, so the call must fail before it
    // touches the current cursor.
    EXPECT_FALSE(renderer_->set_cursor_image(solid(1, 1, {0, 0, 0, 0}), 2, 2, 0, 0).ok());
    EXPECT_EQ(renderer_->cursor(), second);  // a failed image keeps the cursor
    renderer_->queue_clear(0, 0, 0, 255);
    renderer_->present();
    EXPECT_FALSE(renderer_->texture_info(first).has_value());
    EXPECT_TRUE(renderer_->texture_info(second).has_value());
    renderer_->reset_cursor();
    EXPECT_FALSE(renderer_->cursor().has_value());
    // Nothing is queued, but even this empty present releases the cursor texture given up by the
    // reset.
    renderer_->present();
    EXPECT_FALSE(renderer_->texture_info(second).has_value());
}

TEST_P(Present, ACapturedFrameEqualsWhatWasShown) {
    EXPECT_FALSE(renderer_->take_captured_frame().ok());  // asks for the next frame
    renderer_->queue_clear(5, 6, 7, 255);
    // The pattern differs from texel to texel and is stretched off centre, so a shifted, flipped
    // or badly padded copy would not equal the surface.
    quad(texture(16, 16, pattern(16, 16)), {3, 2, 40, 30});
    renderer_->present();
    // A take hands over the finished frame and also asks for the next one, which is why the second
    // present is captured without another request.
    const auto captured = renderer_->take_captured_frame();
    ASSERT_TRUE(captured.ok()) << captured.error();
    EXPECT_EQ(*captured, surface());
    renderer_->queue_clear(5, 6, 7, 255);
    renderer_->present();
    EXPECT_TRUE(renderer_->take_captured_frame().ok());  // the request made by the last call
}

TEST_P(Present, AFrameOfSeventyThousandVerticesDrawsItsLastQuadInPlace) {
    const TextureHandle green = texture(1, 1, solid(1, 1, {0, 255, 0, 255}));
    const TextureHandle red = texture(1, 1, solid(1, 1, {255, 0, 0, 255}));
    renderer_->queue_clear(0, 0, 0, 255);
    // With the red quad this makes 17,500 quads. The red one starts at vertex 69,996; cut to 16
    // bits that would be 4,460, a corner of a green quad, and (11, 11) would stay black.
    for (int i = 0; i < 17'499; ++i) quad(green, {0, 0, 1, 1});
    quad(red, {10, 10, 4, 4});
    renderer_->present();
    EXPECT_EQ(at(0, 0), (Texel{0, 255, 0, 255}));
    EXPECT_EQ(at(11, 11), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(at(20, 20), (Texel{0, 0, 0, 255}));
}

TEST_P(Present, TheFrameClockAndShaderTicksCountPresentsWithOrWithoutASurfaceFrame) {
    ASSERT_TRUE(renderer_->create_shader("pass", frame_with({}), {}, {}, {}).ok());
    ASSERT_TRUE(renderer_->set_layer_shader(2, "pass", {}, {}).ok());
    const float start = renderer_->frame_time_total();
    // The empty frame counts for both the clock and the tick, so two presents give 2 / 60 s and
    // tick 2. Nothing is drawn on layer 2, so ticks do not depend on the shader being used.
    renderer_->present();  // empty
    renderer_->queue_clear(0, 0, 0, 255);
    renderer_->present();
    EXPECT_FLOAT_EQ(renderer_->frame_time_total(), start + 2.0f / 60.0f);
    EXPECT_EQ(renderer_->layer_shader_instance(2)->tick, 2u);
}

// A logical 320 x 200 screen in a 640 x 480 window: scale 2, bars of 40 rows.
class LetterboxedPresent : public Present {
  protected:
    // The base fixture has already opened a 64 x 48 window; this second create_window changes the
    // size. 320 x 2.0 by 200 x 2.4 gives 640 x 480, and the smaller scale, 2, is the one that fits
    // both ways: 200 rows become 400, leaving 80 for the two bars.
    void SetUp() override {
        Present::SetUp();
        const auto metrics = renderer_->create_window(320, 200, 2.0f, 2.4f, "letterbox", false);
        ASSERT_TRUE(metrics.ok()) << metrics.error();
        ASSERT_EQ(renderer_->physical_size().value(), (Size{640, 480}));
    }
};
VELTO_ON_EACH_GPU_BACKEND(LetterboxedPresent);

TEST_P(LetterboxedPresent, TheClearFillsTheBarsAndTheScreenFillsTheViewport) {
    renderer_->queue_clear(10, 20, 30, 0);
    quad(texture(4, 4, solid(4, 4, {200, 0, 0, 255})), {0, 0, 320, 200});
    renderer_->present();
    // One read-back serves all the samples, where at() would read the whole surface for each.
    const Bytes pixels = surface();
    // The viewport covers rows 40 to 439, so 39 and 440 are the bar rows next to it, and the next
    // loop checks the first and last rows inside.
    for (std::uint32_t y : {0u, 39u, 440u, 479u}) {
        EXPECT_EQ(texel(pixels, 640, 0, y), (Texel{10, 20, 30, 255})) << y;
        EXPECT_EQ(texel(pixels, 640, 639, y), (Texel{10, 20, 30, 255})) << y;
    }
    for (std::uint32_t y : {40u, 240u, 439u}) {
        EXPECT_EQ(texel(pixels, 640, 0, y), (Texel{200, 0, 0, 255})) << y;
        EXPECT_EQ(texel(pixels, 640, 639, y), (Texel{200, 0, 0, 255})) << y;
    }
}

// Textures larger than 64 texels a side are split into pieces.
class SplitPresent : public Present {
  public:
    // The limit is set in the constructor because the base SetUp hands it on before it creates the
    // renderer.
    SplitPresent() { max_texture_size_ = 64; }
};
VELTO_ON_EACH_GPU_BACKEND(SplitPresent);

TEST_P(SplitPresent, ALayerShaderOnASplitTargetDrawsOncePerPieceWithItsSlots) {
    // Red: full width / piece width / 4; green: the piece's -x / width, negated, / 2.
    const std::string colour =
        "vec4<f32>(uniforms.params[2].y / 4.0, (0.0 - uniforms.params[2].w) / 2.0, "
        "uniforms.params[3].x, 1.0)";
    ASSERT_TRUE(renderer_->create_shader("slots", frame_with({}, colour), {}, {}, {}).ok());
    ASSERT_TRUE(renderer_->set_layer_shader(0, "slots", {}, {}).ok());
    // At most 64 texels a side splits 100 x 40 into pieces 64 and 36 wide in a single row.
    const TextureHandle target = texture(100, 40, solid(100, 40, {0, 0, 0, 255}));
    ASSERT_TRUE(renderer_->set_layer_shader_target_texture(0, target).ok());
    const TextureHandle layer = texture(8, 8, solid(8, 8, {255, 255, 255, 255}));
    gpu::testing::start_trace();
    renderer_->queue_clear(0, 0, 0, 255);
    renderer_->set_current_layer(0);
    quad(layer, {0, 0, 16, 16});
    renderer_->set_current_layer(std::nullopt);
    renderer_->present();
    // The same six indices are drawn once per piece with a different bind group, whose name ends
    // in the piece's origin: 0_0, then 64_0.
    EXPECT_EQ(trace_lines({TraceOp::set_bind_group, TraceOp::draw_indexed}),
              (std::vector<std::string>{
                  "set_bind_group shader_bg_layer_0_chunk_0_0", "draw_indexed first=0 count=6",
                  "set_bind_group shader_bg_layer_0_chunk_64_0", "draw_indexed first=0 count=6"}));
    // The last piece drawn is 36 wide at x 64: 100 / 36 / 4 and 64 / 36 / 2.
    const Texel shown = at(4, 4);
    // Red is 100 / 36 / 4 = 0.694, or 177 of 255; green is 64 / 36 / 2 = 0.889, or 227. The first
    // piece would give about 100 and 0, so the two cannot be confused.
    EXPECT_NEAR(shown[0], 177, 1);
    EXPECT_NEAR(shown[1], 227, 1);
    EXPECT_EQ(shown[2], 0);
}

// A surface whose texels are blue first.
class BgraPresent : public Present {
  public:
    // Like the texture limit, the capabilities must be in place before the base SetUp opens the
    // window.
    BgraPresent() { capabilities_ = gpu::testing::bgra_capabilities(); }
};
VELTO_ON_EACH_GPU_BACKEND(BgraPresent);

TEST_P(BgraPresent, ACapturedFrameComesRedFirst) {
    (void)renderer_->take_captured_frame();
    renderer_->queue_clear(0, 0, 0, 255);
    // Red and blue differ, so a capture left in the surface's own order would read (30, 10, 200).
    quad(texture(2, 2, solid(2, 2, {200, 10, 30, 255})), {0, 0, 8, 8});
    renderer_->present();
    const auto captured = renderer_->take_captured_frame();
    ASSERT_TRUE(captured.ok()) << captured.error();
    EXPECT_EQ(texel(*captured, 64, 4, 4), (Texel{200, 10, 30, 255}));
    EXPECT_EQ(texel(*captured, 64, 40, 4), (Texel{0, 0, 0, 255}));
}

}  // namespace
}  // namespace velto::gfx::test
