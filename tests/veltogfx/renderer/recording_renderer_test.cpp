// The interface's own bodies and the recording renderer that the engine's headless tests use.
#include <gtest/gtest.h>

#include "veltogfx/renderer/recording_renderer.hpp"

namespace velto::gfx {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(RendererInterface, OwnBodiesAnswerAlikeBeforeAndAfterAWindow) {
    RecordingRenderer renderer;
    // The first round runs without a window. The create_window call at its end gives the second
    // round one, and the answers must not change.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(renderer.reserved_flag_a());
        EXPECT_FALSE(renderer.reserved_flag_b());
        EXPECT_FALSE(renderer.confirm_dialog("Ready to go?", "Are you sure?"));
        const Status async = renderer.request_async_pixel_read(TextureHandle{1}, 7);
        ASSERT_FALSE(async.ok());
        EXPECT_EQ(async.error(), "Async pixel reads not supported by this renderer");
        EXPECT_TRUE(renderer.poll_async_pixel_reads().empty());
        const Status copy = renderer.copy_to_screen_with_shader();
        ASSERT_FALSE(copy.ok());
        EXPECT_EQ(copy.error(), "copy_to_screen_with_shader not supported - use SET LAYER SHADER");
        ASSERT_TRUE(renderer.create_window(320, 240, 2.0f, 2.0f, "t", false).ok());
    }
    Renderer& base = renderer;
    // Comparing addresses shows that the cast through the base reference reaches the same object.
    EXPECT_EQ(base.as_any<RecordingRenderer>(), &renderer);
}

// Each id becomes one RGBA texel holding its magnitude, low byte first: bits 0-7 in red, 8-15 in
// green, 16-22 in blue, the sign in the top bit of blue, and alpha 255. So 70,000 gives 0x70 =
// 112, 0x11 = 17 and 1, and -1 gives 1, 0, 128, not the all-ones pattern of two's complement.
TEST(RendererInterface, TileIdsBecomeTexels) {
    RecordingRenderer renderer;
    const std::int32_t ids[] = {
        0, 1, 256, -1, 70'000, std::numeric_limits<std::int32_t>::min(), 0x7FFFFFFF};
    const auto texture = renderer.create_tilemap_texture(7, 1, ids);
    ASSERT_TRUE(texture.ok()) << texture.error();
    const Bytes expected = {0,   0,   0,   255,  // 0
                            1,   0,   0,   255,  // 1
                            0,   1,   0,   255,  // 256
                            1,   0,   128, 255,  // -1: sign in bit 7 of blue
                            112, 17,  1,   255,  // 70,000 = 0x11170
                            0,   0,   128, 255,  // -2^31: bits above 22 dropped
                            255, 255, 127, 255};
    EXPECT_EQ(renderer.texture(*texture)->pixels, expected);
}

TEST(RendererInterface, FrameTimeAddsWithoutClamping) {
    RecordingRenderer renderer;
    // 0.5 - 2.0 = -1.5: a negative step is added as it is, and the total may fall below zero.
    renderer.add_frame_time(0.5f);
    renderer.add_frame_time(-2.0f);
    EXPECT_FLOAT_EQ(renderer.frame_time_total(), -1.5f);
}

TEST(RecordingRenderer, ModelsTextureContentsAndRefusesWhatTheGpuRendererRefuses) {
    RecordingRenderer renderer;
    const auto target = renderer.clear_rt(4, 2);
    ASSERT_TRUE(target.ok());
    EXPECT_EQ(renderer.texture_info(*target), (Size{4, 2}));
    ASSERT_TRUE(renderer.write_pixel(*target, 1, 0, 9, 8, 7, 6).ok());
    EXPECT_TRUE(renderer.write_pixel(*target, 4, 0, 1, 1, 1, 1).ok());  // outside: ignored
    // The region starts at x = 1, so the pixel written above comes first in the copy. Its
    // neighbour still has the zeros that clear_rt left.
    const auto copy = renderer.copy_texture_region(*target, {1, 0, 2, 1});
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(*renderer.read_pixels(*copy, std::nullopt), (Bytes{9, 8, 7, 6, 0, 0, 0, 0}));

    // One refused call with its message. The statuses are computed while the array below is built,
    // so all the calls have run, in row order, before the loop looks at the first.
    struct Refusal {
        const char* what;
        Status status;
        std::string expected;
    };
    const TextureHandle unknown{999};
    // Exactly one RGBA pixel, enough for the 1 x 1 region below, so that row fails for its handle
    // and not for its data.
    const Bytes four(4, 0);
    const Refusal refusals[] = {
        {"update unknown", renderer.update_texture(unknown, four, 4), "Texture not found"},
        {"region unknown", renderer.write_texture_region(unknown, 0, 0, 1, 1, four),
         "Texture not found for sub-region write"},
        {"pixel unknown", renderer.write_pixel(unknown, 0, 0, 0, 0, 0, 0), "Texture not found"},
        {"blit source", renderer.blit(unknown, *target), "blit: source texture not found"},
        {"blit destination", renderer.blit(*target, unknown),
         "blit: destination texture not found"},
        {"draw unknown", renderer.draw_to_texture(unknown, [](Canvas&) {}),
         "Target texture not found"},
        {"shader unknown", renderer.set_sprite_shader(1, "glow", {}, {}),
         "Shader 'glow' not found"},
        {"sprite without shader", renderer.update_sprite_shader_params(3, {}, 0),
         "Sprite 3 has no shader"},
        {"layer without shader", renderer.set_layer_shader_target_texture(5, std::nullopt),
         "Layer 5 has no shader"},
    };
    for (const auto& refusal : refusals) {
        ASSERT_FALSE(refusal.status.ok()) << refusal.what;
        EXPECT_EQ(refusal.status.error(), refusal.expected) << refusal.what;
    }
    // The handle is unknown too, yet the message is about the size: the size is checked before the
    // texture is looked up.
    const auto zero = renderer.copy_texture_region(unknown, {0, 0, 0, 1});
    ASSERT_FALSE(zero.ok());
    EXPECT_EQ(zero.error(), "Cannot copy zero-size region");
    EXPECT_FALSE(renderer.texture_from_pixels(2, 2, four).ok());  // 16 bytes needed
}

TEST(RecordingRenderer, RecordsCallsAndDrawings) {
    RecordingRenderer renderer;
    const auto target = renderer.clear_rt(8, 8);
    ASSERT_TRUE(target.ok());
    ASSERT_TRUE(renderer
                    .draw_to_texture(*target,
                                     [](Canvas& canvas) {
                                         canvas.set_color(255, 0, 0, 255);
                                         // A 3 x 3 outline is four rectangles (top, bottom, left,
                                         // right) and set_color records none, hence the 4 ops
                                         // expected below.
                                         canvas.rect(0, 0, 3, 3);
                                     })
                    .ok());
    // Freeing only marks the texture. The handle keeps answering until flush_freed_textures, so
    // the order of these calls matters.
    renderer.free_texture(*target);
    EXPECT_TRUE(renderer.texture_info(*target).has_value());  // until the flush
    renderer.flush_freed_textures();
    EXPECT_FALSE(renderer.texture_info(*target).has_value());
    // The texture_info queries leave no entry in the list. A new renderer numbers its handles from
    // 1, which the expected text relies on.
    EXPECT_EQ(
        renderer.take_calls(),
        (std::vector<std::string>{"clear_rt(8, 8) -> TextureHandle(1)",
                                  "draw_to_texture(TextureHandle(1)) -> 4 ops",
                                  "free_texture(TextureHandle(1))", "flush_freed_textures()"}));
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(renderer.drawings().size(), 1u);
    EXPECT_EQ(renderer.drawings()[0].ops.size(), 4u);
}

}  // namespace
}  // namespace velto::gfx
