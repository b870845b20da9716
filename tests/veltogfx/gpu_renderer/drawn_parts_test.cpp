// Frames that cover only the drawn part of a blended texture (a layer never drawn on, one drawn
// then cleared, one with a few shapes, an image with a transparent border) must show what drawing
// the whole texture shows, and keep their ranges; frames drawn straight into the window must
// trace as those drawn off-screen.
#include <cmath>
#include <functional>

#include "renderer_fixture.hpp"

namespace velto::gfx::test {
namespace {

using gpu::testing::TraceOp;
using Texel = std::array<std::uint8_t, 4>;

constexpr Texel kRed{255, 0, 0, 255};

class DrawnParts : public GpuRendererTest {
  protected:
    void quad(TextureHandle texture, DestRect destination) {
        ASSERT_TRUE(renderer_->queue_draw_texture(texture, std::nullopt, destination).ok());
    }
    // The picture of a frame: the pattern under a red rectangle at (10, 10), 8 x 6.
    static Bytes expected_picture() {
        Bytes picture = pattern(64, 48);
        for (std::uint32_t y = 10; y < 16; ++y) {
            for (std::uint32_t x = 10; x < 18; ++x) {
                std::copy(kRed.begin(), kRed.end(), picture.begin() + (y * 64 + x) * 4);
            }
        }
        return picture;
    }
    // The layer stack of the picture above: the pattern, then render targets that are blank,
    // drawn with the rectangle, drawn on and cleared, and blank but scrolled.
    void queue_layers() {
        const TextureHandle base = texture(64, 48, pattern(64, 48));
        const TextureHandle blank = target(64, 48);
        const TextureHandle drawn = target(64, 48);
        draw(drawn, [](Canvas& canvas) {
            canvas.set_color(255, 0, 0, 255);
            canvas.fill_rect(10, 10, 8, 6);
        });
        const TextureHandle cleared = target(64, 48);
        draw(cleared, [](Canvas& canvas) {
            canvas.set_color(0, 255, 0, 255);
            canvas.fill_rect(0, 0, 64, 48);
            canvas.set_color(0, 0, 0, 0);
            canvas.clear();
        });
        const TextureHandle scrolled = target(64, 48);
        renderer_->queue_clear(0, 0, 0, 255);
        std::uint8_t layer = 0;
        for (const TextureHandle texture : {base, blank, drawn, cleared}) {
            renderer_->set_current_layer(layer++);
            quad(texture, {0, 0, 64, 48});
        }
        renderer_->set_current_layer(layer);
        quad(scrolled, {-5, -3, 64, 48});
        renderer_->set_current_layer(std::nullopt);
    }
    // Width and height of quad `n` of the last frame, in screen pixels.
    std::pair<long, long> quad_extent(std::size_t n) const {
        const auto& vertices = renderer_->last_screen_frame().vertices;
        const auto& top_left = vertices.at(n * 4);
        const auto& bottom_right = vertices.at(n * 4 + 3);
        return {std::lround((bottom_right.x - top_left.x) * 32.0f),
                std::lround((top_left.y - bottom_right.y) * 24.0f)};
    }
};
VELTO_ON_EACH_GPU_BACKEND(DrawnParts);

TEST_P(DrawnParts, BlankClearedAndPartlyDrawnLayersShowAsIfDrawnWhole) {
    queue_layers();
    renderer_->present();
    EXPECT_EQ(surface(), expected_picture());

    // One range per layer as queued, but only the drawn rectangle (and a pixel or two round it)
    // covered.
    const auto& frame = renderer_->last_screen_frame();
    ASSERT_EQ(frame.vertices.size(), 5u * 4);
    EXPECT_EQ(quad_extent(0), std::pair(64L, 48L));
    for (std::size_t blank : {1u, 3u, 4u}) EXPECT_EQ(quad_extent(blank), std::pair(0L, 0L));
    const auto [width, height] = quad_extent(2);
    EXPECT_TRUE(width >= 8 && width <= 12 && height >= 6 && height <= 10)
        << width << " x " << height;
    ASSERT_EQ(frame.draws.size(), 2u);
    const auto& batch = std::get<gpu_renderer::screen_draw::Batch>(frame.draws[1]);
    EXPECT_EQ(batch.ranges.size(), 5u);
}

TEST_P(DrawnParts, ACapturedFrameEqualsWhatWasShown) {
    (void)renderer_->take_captured_frame();
    queue_layers();
    renderer_->present();
    const auto captured = renderer_->take_captured_frame();
    ASSERT_TRUE(captured.ok()) << captured.error();
    EXPECT_EQ(*captured, expected_picture());
}

// At a scale that is not a whole number a shrunken quad could sample other texels at their
// edges, so every texture is drawn whole.
TEST_P(DrawnParts, AtAScaleThatIsNotWholeEveryLayerIsDrawnWhole) {
    const auto metrics = renderer_->create_window(64, 48, 1.5f, 1.5f, "one and a half", false);
    ASSERT_TRUE(metrics.ok()) << metrics.error();
    ASSERT_EQ(renderer_->physical_size().value(), (Size{96, 72}));
    queue_layers();
    renderer_->present();
    for (std::size_t quad = 0; quad < 4; ++quad) {
        EXPECT_EQ(quad_extent(quad), std::pair(64L, 48L)) << quad;
    }
}

// What can have left a texel other than transparent black, after each way of writing a target.
TEST_P(DrawnParts, WritesCopiesAndClearsKeepTheDrawnPartTrue) {
    const TextureHandle green = texture(4, 4, solid(4, 4, {0, 255, 0, 255}));
    const Texel kGreen{0, 255, 0, 255};
    struct Case {
        const char* name;
        std::function<void(TextureHandle)> write;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> green_at;  // then red
        std::vector<std::pair<std::uint32_t, std::uint32_t>> red_at{};  // besides (60, 45)
    };
    const std::vector<Case> cases = {
        {"a pixel",
         [&](TextureHandle t) { (void)renderer_->write_pixel(t, 30, 20, 0, 255, 0, 255); },
         {{30, 20}}},
        {"a region",
         [&](TextureHandle t) {
             (void)renderer_->write_texture_region(t, 40, 30, 2, 2, solid(2, 2, kGreen));
         },
         {{40, 30}, {41, 31}}},
        {"a whole upload",
         [&](TextureHandle t) {
             Bytes left_half;
             for (std::uint32_t i = 0; i < 64 * 48; ++i) {
                 const Texel texel = i % 64 < 32 ? kGreen : Texel{0, 0, 0, 0};
                 left_half.insert(left_half.end(), texel.begin(), texel.end());
             }
             (void)renderer_->update_texture(t, left_half, 256);
         },
         {{0, 0}, {31, 47}}},
        {"a copy from a drawn texture",
         [&](TextureHandle t) {
             const TextureHandle source = target(64, 48);
             draw(source, [&](Canvas& canvas) {
                 canvas.draw_texture(green, std::nullopt, DestRect{50, 40, 4, 4});
             });
             (void)renderer_->blit(source, t);
         },
         {{50, 40}, {53, 43}}},
        {"a copy over a drawn texture clears what the source does not hold",
         [&](TextureHandle t) {
             draw(t, [&](Canvas& canvas) {
                 canvas.draw_texture(green, std::nullopt, DestRect{2, 2, 4, 4});
             });
             const TextureHandle source = target(64, 48);
             draw(source, [&](Canvas& canvas) {
                 canvas.draw_texture(green, std::nullopt, DestRect{50, 40, 4, 4});
             });
             (void)renderer_->blit(source, t);
         },
         {{50, 40}, {53, 43}},
         {{2, 2}, {5, 5}, {30, 20}}},
        {"a copy of a region",
         [&](TextureHandle t) {
             const auto copied = renderer_->copy_texture_region(green, {0, 0, 4, 4});
             ASSERT_TRUE(copied.ok());
             (void)renderer_->blit(*copied, t);
         },
         {{0, 0}, {3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureHandle layer = target(64, 48);
        c.write(layer);
        const TextureHandle red = texture(64, 48, solid(64, 48, kRed));
        renderer_->queue_clear(0, 0, 0, 255);
        quad(red, {0, 0, 64, 48});
        quad(layer, {0, 0, 64, 48});
        renderer_->present();
        const Bytes shown = surface();
        for (const auto& [x, y] : c.green_at)
            EXPECT_EQ(texel(shown, 64, x, y), kGreen) << x << ", " << y;
        EXPECT_EQ(texel(shown, 64, 60, 45), kRed);
        for (const auto& [x, y] : c.red_at)
            EXPECT_EQ(texel(shown, 64, x, y), kRed) << x << ", " << y;
        renderer_->free_texture(layer);
        renderer_->free_texture(red);
    }
}

TEST(VisiblePart, IsTheBoxOfTexelsThatAreNotTransparentBlack) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> set;  // on a 5 x 4 image
        Texel value;
        TextureRegion expected;
    };
    const std::vector<Case> cases = {
        {"all transparent black", {}, kRed, {}},
        {"one texel", {{2, 1}}, kRed, {2, 1, 1, 1}},
        {"the corners", {{0, 0}, {4, 3}}, kRed, {0, 0, 5, 4}},
        {"a column and a row", {{1, 0}, {1, 2}, {3, 2}}, kRed, {1, 0, 3, 3}},
        // Transparent but not black: what it shows through a shader is not known.
        {"transparent white", {{4, 1}}, Texel{255, 255, 255, 0}, {4, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        Bytes pixels(5 * 4 * 4, 0);
        for (const auto& [x, y] : c.set)
            std::copy(c.value.begin(), c.value.end(), pixels.begin() + (y * 5 + x) * 4);
        EXPECT_EQ(gpu_renderer::visible_part(pixels, 5, 4), c.expected) << c.name;
    }
}

// A ball-like image: a transparent black border round a half-transparent, then opaque middle.
TEST_P(DrawnParts, AnImageIsCoveredOnlyInsideItsTransparentBorderAndBlendsAsWhole) {
    Bytes ball(16 * 16 * 4, 0);
    for (std::uint32_t y = 3; y < 13; ++y) {
        for (std::uint32_t x = 2; x < 12; ++x) {
            const Texel value = x == 2 ? Texel{200, 100, 50, 128} : Texel{20, 40, 60, 255};
            std::copy(value.begin(), value.end(), ball.begin() + (y * 16 + x) * 4);
        }
    }
    const TextureHandle base = texture(64, 48, pattern(64, 48));
    const TextureHandle sprite = texture(16, 16, ball);
    renderer_->set_texture_alpha(sprite, 128);
    renderer_->queue_clear(0, 0, 0, 255);
    quad(base, {0, 0, 64, 48});
    renderer_->set_current_sprite(1);
    ASSERT_TRUE(
        renderer_->queue_draw_texture(sprite, TextureRegion{0, 0, 16, 16}, {20, 10, 16, 16}).ok());
    renderer_->set_current_sprite(std::nullopt);
    renderer_->present();

    EXPECT_EQ(quad_extent(1), std::pair(10L, 10L));
    const Bytes under = pattern(64, 48);
    const Bytes shown = surface();
    for (std::uint32_t y = 0; y < 48; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            Texel expected = texel(under, 64, x, y);
            if (x >= 22 && x < 32 && y >= 13 && y < 23) {
                const Texel value = x == 22 ? Texel{200, 100, 50, 128} : Texel{20, 40, 60, 255};
                const double a = value[3] / 255.0 * (128 / 255.0);
                for (std::size_t i = 0; i < 3; ++i)
                    expected[i] = std::uint8_t(std::lround(value[i] * a + expected[i] * (1 - a)));
            }
            const Texel got = texel(shown, 64, x, y);
            for (std::size_t i = 0; i < 4; ++i)
                ASSERT_NEAR(got[i], expected[i], 1) << x << ", " << y << " channel " << i;
        }
    }
}

// Blended textures leave the shader premultiplied; into a transparent target that must still
// store the colour scaled by the coverage and the coverage as alpha, as plain blending does.
TEST_P(DrawnParts, BlendingIntoATransparentTargetKeepsColourAndCoverage) {
    const TextureHandle half = texture(1, 1, {200, 100, 50, 128});
    renderer_->set_texture_alpha(half, 128);
    const TextureHandle target = this->target(1, 1);
    draw(target, [&](Canvas& canvas) { canvas.draw_texture(half, std::nullopt, {0, 0, 1, 1}); });
    const double a = 128 / 255.0 * (128 / 255.0);
    const Texel got = texel(read(target), 1, 0, 0);
    const Texel expected{std::uint8_t(std::lround(200 * a)), std::uint8_t(std::lround(100 * a)),
                         std::uint8_t(std::lround(50 * a)), std::uint8_t(std::lround(255 * a))};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 1) << "channel " << i;
}

// Frames drawn straight into the window.
class IntoWindow : public DrawnParts {
  public:
    IntoWindow() { into_window_ = true; }
};
VELTO_ON_EACH_GPU_BACKEND(IntoWindow);

TEST_P(IntoWindow, AFrameTracesAsOffScreenAndACaptureStillReadsIt) {
    const std::vector<TraceOp> kept = {TraceOp::begin_pass, TraceOp::set_pipeline,
                                       TraceOp::draw_indexed, TraceOp::submit, TraceOp::present};
    gpu::testing::start_trace();
    queue_layers();
    renderer_->present();
    const std::vector<std::string> into_window = trace_lines(kept);
    // Vulkan offers no window texture: it draws every frame onto the surface texture.
    EXPECT_EQ(renderer_->last_frame_in_window(), backend() == gpu::Backend::gl);
    EXPECT_EQ(into_window.back(), "present surface_texture");

    // A frame that is to be captured is drawn off-screen, with the same passes (and a submission
    // more, the capture's copy).
    (void)renderer_->take_captured_frame();
    (void)trace_lines(kept);
    queue_layers();
    renderer_->present();
    std::vector<std::string> off_screen = trace_lines(kept);
    EXPECT_FALSE(renderer_->last_frame_in_window());
    std::erase_if(off_screen, [](const std::string& line) { return line == "submit"; });
    std::vector<std::string> drawn = into_window;
    std::erase_if(drawn, [](const std::string& line) { return line == "submit"; });
    EXPECT_EQ(off_screen, drawn);
    const auto captured = renderer_->take_captured_frame();
    ASSERT_TRUE(captured.ok()) << captured.error();
    EXPECT_EQ(*captured, expected_picture());
}

}  // namespace
}  // namespace velto::gfx::test
