// The window: its size from the request, the fit of the logical screen on the first and on later
// calls, degenerate requests, and the small size and title operations.
#include <limits>

#include "renderer_fixture.hpp"
#include "veltogfx/gpu_backend.hpp"

namespace velto::gfx::test {
namespace {

class Window : public ::testing::TestWithParam<gpu::Backend> {
  protected:
    void SetUp() override {
        VELTO_REQUIRE_DISPLAY();
        set_gpu_backend(backend_choice(GetParam()));
        gpu::testing::set_present_clock(&clock_);
    }
    void TearDown() override {
        gpu::testing::reset();
        set_gpu_backend(std::nullopt);
    }
    log::Capture log_;
    gpu::test::FakePresentClock clock_;
};
VELTO_ON_EACH_GPU_BACKEND(Window);

struct FitCase {
    std::uint32_t width, height;
    float x_scale, y_scale;
    WindowMetrics expected;
};

TEST_P(Window, LaterRequestsResizeAndRefitTheScreen) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const FitCase cases[] = {
        {320, 240, 2.0f, 2.0f, {640, 480, 0, 0, 2.0f}},     // the first window
        {320, 200, 2.5f, 3.0f, {800, 600, 0, 50, 2.5f}},    // taller than the screen
        {400, 300, 2.5f, 2.0f, {1000, 600, 100, 0, 2.0f}},  // wider than the screen
        {0, 0, kInf, kInf, {1000, 600, 0, 0, 1.0f}},        // no size: the window stays
    };
    GpuRenderer renderer;
    for (const FitCase& c : cases) {
        const auto metrics =
            renderer.create_window(c.width, c.height, c.x_scale, c.y_scale, "fit", false);
        ASSERT_TRUE(metrics.ok()) << metrics.error();
        EXPECT_EQ(*metrics, c.expected) << c.width << "x" << c.height;
        EXPECT_EQ(renderer.physical_size().value(),
                  (Size{c.expected.physical_width, c.expected.physical_height}));
        // The surface follows the window.
        EXPECT_EQ(renderer.surface_config()->width, c.expected.physical_width);
        EXPECT_EQ(renderer.surface_config()->height, c.expected.physical_height);
    }
}

TEST_P(Window, AFirstWindowWithoutASizeTakesTheDefault) {
    GpuRenderer renderer;
    const auto metrics =
        renderer.create_window(0, 0, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::infinity(), "native", false);
    ASSERT_TRUE(metrics.ok()) << metrics.error();
    EXPECT_EQ(*metrics, (WindowMetrics{640, 480, 0, 0, 1.0f}));
    EXPECT_EQ(renderer.viewport_scale(), (ViewportScale{0, 0, 1.0f}));
}

TEST_P(Window, SizesAndTitleWithAndWithoutAWindow) {
    GpuRenderer renderer;
    EXPECT_FALSE(renderer.has_window());
    EXPECT_TRUE(renderer.set_window_title("before").ok());
    EXPECT_EQ(renderer.viewport_scale(), (ViewportScale{0, 0, 1.0f}));
    ASSERT_TRUE(renderer.create_window(400, 200, 1.0f, 1.5f, "sizes", false).ok());
    EXPECT_TRUE(renderer.has_window());
    EXPECT_EQ(renderer.viewport_scale(), (ViewportScale{0, 50, 1.0f}));
    EXPECT_TRUE(renderer.set_window_title("after").ok());
    // A new logical size changes the scale that viewport_scale reports, not the stored offsets.
    ASSERT_TRUE(renderer.set_logical_size(100, 100).ok());
    EXPECT_EQ(renderer.viewport_scale(), (ViewportScale{0, 50, 3.0f}));
    EXPECT_EQ(renderer.physical_size().value(), (Size{400, 300}));
}

TEST_P(Window, FullscreenIgnoresTheSizeAndLeavingItAsksForItAgain) {
    GpuRenderer renderer;
    ASSERT_TRUE(renderer.create_window(320, 240, 1.0f, 1.0f, "windowed", false).ok());
    const auto full = renderer.create_window(320, 240, 1.0f, 1.0f, "fullscreen", true);
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_GT(full->physical_width, 320u);  // the whole display
    EXPECT_GT(full->physical_height, 240u);
    const auto back = renderer.create_window(320, 240, 2.0f, 2.0f, "windowed", false);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, (WindowMetrics{640, 480, 0, 0, 2.0f}));
}

}  // namespace
}  // namespace velto::gfx::test
