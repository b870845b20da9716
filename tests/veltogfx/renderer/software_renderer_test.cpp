// The software renderer's canvas: each drawing operation rasterised as the GPU renderer draws it
// (outlines made of rectangles, both line ends, clears replacing, colours blended source-over,
// texture opacity), checked pixel by pixel on a small target.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "software_renderer/software_renderer.hpp"

namespace velto::gfx::test {
namespace {

// A new target from clear_rt holds this value, so in the probes it means that nothing was drawn
// there, or that clear_rect removed it.
constexpr Rgba kNone{0, 0, 0, 0};
constexpr Rgba kRed{255, 0, 0, 255};

struct Probe {
    std::uint32_t x, y;
    Rgba expected;
};

// One drawing and the pixels to look at afterwards. The name becomes part of the test's name, so
// it has to be unique and made of letters, digits and underscores.
struct CanvasCase {
    const char* name;
    std::function<void(Canvas&, TextureHandle texture)> draw;
    std::vector<Probe> probes;
};

class SoftwareCanvas : public ::testing::TestWithParam<CanvasCase> {};

// Every case gets its own renderer, target and texture, so no case sees pixels from another.
TEST_P(SoftwareCanvas, DrawsThePixelsOfTheOperation) {
    SoftwareRenderer renderer;
    ASSERT_TRUE(renderer.create_window(4, 4, 1, 1, "canvas", false));
    const Result<TextureHandle> target = renderer.clear_rt(4, 4);
    ASSERT_TRUE(target);
    // A 2 x 1 texture: an opaque green texel and a half-covered one.
    const Pixels texels{0, 255, 0, 255, 0, 255, 0, 128};
    const Result<TextureHandle> texture = renderer.texture_from_pixels(2, 1, texels);
    ASSERT_TRUE(texture);
    ASSERT_TRUE(renderer.draw_to_texture(
        *target, [&](Canvas& canvas) { GetParam().draw(canvas, *texture); }));
    for (const Probe& probe : GetParam().probes) {
        EXPECT_EQ(renderer.pixel(*target, probe.x, probe.y), probe.expected)
            << "at " << probe.x << ", " << probe.y;
    }
}

void red(Canvas& canvas) {
    canvas.set_color(255, 0, 0, 255);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, SoftwareCanvas,
    ::testing::Values(
        CanvasCase{"line_with_both_ends",
                   [](Canvas& c, TextureHandle) {
                       red(c);
                       c.line(0, 0, 3, 3);
                   },
                   {{0, 0, kRed}, {1, 1, kRed}, {3, 3, kRed}, {1, 0, kNone}}},
        CanvasCase{
            "outline_of_rectangles",
            [](Canvas& c, TextureHandle) {
                red(c);
                // Rows 0 and 2 and columns 0 and 3 are drawn. (1, 1) lies inside the outline, and
                // row 3 is just below it.
                c.rect(0, 0, 4, 3);
            },
            {{1, 0, kRed}, {2, 2, kRed}, {0, 1, kRed}, {3, 1, kRed}, {1, 1, kNone}, {0, 3, kNone}}},
        CanvasCase{"outline_one_wide",
                   [](Canvas& c, TextureHandle) {
                       red(c);
                       c.rect(1, 0, 1, 3);
                   },
                   {{1, 0, kRed}, {1, 1, kRed}, {1, 2, kRed}, {2, 1, kNone}}},
        CanvasCase{"fill_blends_over",
                   [](Canvas& c, TextureHandle) {
                       c.set_color(0, 0, 255, 255);
                       c.clear();
                       c.set_color(255, 0, 0, 128);
                       // Source-over with alpha 128 / 255: red becomes 128, blue keeps 255 * 127 /
                       // 255 = 127, and alpha stays 255 over the opaque ground.
                       c.fill_rect(0, 0, 2, 2);
                   },
                   {{0, 0, {128, 0, 127, 255}}, {3, 3, {0, 0, 255, 255}}}},
        CanvasCase{
            "clears_replace",
            [](Canvas& c, TextureHandle) {
                c.set_color(255, 0, 0, 128);
                // The clear stores alpha 128 as given instead of blending it. The rectangle then
                // empties columns and rows 1 to 2, so (0, 0) and (3, 3) keep the colour.
                c.clear();
                c.clear_rect(1, 1, 2, 2);
            },
            {{0, 0, {255, 0, 0, 128}}, {1, 1, kNone}, {2, 2, kNone}, {3, 3, {255, 0, 0, 128}}}},
        CanvasCase{"outside_the_target_is_ignored",
                   [](Canvas& c, TextureHandle) {
                       red(c);
                       // The probes at (0, 2) and (3, 0) are the nearest pixels inside, so a
                       // position clamped to the edge would show there. The 5 x 5 fill is cut down
                       // to the single pixel (3, 3).
                       c.pixel(-1, 2);
                       c.pixel(4, 0);
                       c.fill_rect(3, 3, 5, 5);
                   },
                   {{0, 2, kNone}, {3, 0, kNone}, {3, 3, kRed}}},
        CanvasCase{"polygon",
                   [](Canvas& c, TextureHandle) {
                       red(c);
                       // The slanted edge is x + y = 4. The centre of pixel (1, 1) sums to 3 and
                       // is inside; that of (3, 3) sums to 7 and is outside, which leaves it free
                       // to show that the second polygon draws nothing.
                       c.fill_polygon({{0, 0}, {4, 0}, {0, 4}});
                       c.fill_polygon({{3, 3}, {4, 4}});  // fewer than three points
                   },
                   {{0, 0, kRed}, {1, 1, kRed}, {3, 3, kNone}}},
        CanvasCase{"texture_scaled_and_blended",
                   [](Canvas& c, TextureHandle texture) {
                       red(c);
                       c.clear();
                       // Without a source rectangle the whole 2 x 1 texture is stretched, each
                       // texel over 2 x 2 pixels. Columns 2 and 3 get the half-covered one: green
                       // 128 over red leaves 127 of the red. Rows 2 and 3 stay red.
                       c.draw_texture(texture, std::nullopt, {0, 0, 4, 2});
                   },
                   {{0, 0, {0, 255, 0, 255}},
                    {1, 1, {0, 255, 0, 255}},
                    {3, 0, {127, 128, 0, 255}},
                    {0, 2, kRed}}},
        CanvasCase{"tinted_glyph_weights_the_foreground",
                   [](Canvas& c, TextureHandle texture) {
                       // The source is the opaque green texel and the foreground is white. The
                       // result is white, so the texel only weights the foreground and its own
                       // colour does not show.
                       c.draw_tinted_glyph(texture, SourceRect{0, 0, 1, 1}, {0, 0, 1, 1},
                                           {1, 1, 1, 1}, {0, 0, 0, 0});
                   },
                   {{0, 0, {255, 255, 255, 255}}, {1, 0, kNone}}}),
    [](const auto& info) { return info.param.name; });

TEST(SoftwareRenderer, TextureOpacityAppliesToItsDraws) {
    SoftwareRenderer renderer;
    ASSERT_TRUE(renderer.create_window(2, 2, 1, 1, "alpha", false));
    const TextureHandle target = *renderer.clear_rt(2, 2);
    const TextureHandle texture = *renderer.texture_from_pixels(1, 1, Pixels{0, 255, 0, 255});
    // The texel is opaque green, so only the texture's opacity of 0 can leave the target empty. It
    // is set before the draw that it has to affect.
    renderer.set_texture_alpha(texture, 0);
    ASSERT_TRUE(renderer.draw_to_texture(target, [&](Canvas& c) {
        c.draw_texture(texture, std::nullopt, {0, 0, 2, 2});
    }));
    EXPECT_EQ(renderer.pixel(target, 1, 1), kNone);
}

}  // namespace
}  // namespace velto::gfx::test
