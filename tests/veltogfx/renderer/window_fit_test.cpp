// The window size a request asks for and the fit of the logical screen into the window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "veltogfx/renderer/window_fit.hpp"

namespace velto::gfx {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct RequestCase {
    std::uint32_t width, height;
    float x_scale, y_scale;
    Size current;
    Size expected;
};

TEST(RequestedWindowSize, RoundsClampsAndKeepsTheWindowForDegenerateRequests) {
    const RequestCase cases[] = {
        {320, 240, 2.0f, 2.0f, kDefaultWindowSize, {640, 480}},
        // The host's scales for --window-size 1000x1000: 1000 / 480 in f32 times 480 is
        // 999.99994, which must not become 999.
        {640, 480, 1000.0f / 640.0f, 1000.0f / 480.0f, kDefaultWindowSize, {1000, 1000}},
        {240, 360, 1000.0f / 240.0f, 1000.0f / 360.0f, kDefaultWindowSize, {1000, 1000}},
        {270, 270, 700.0f / 270.0f, 700.0f / 270.0f, kDefaultWindowSize, {700, 700}},
        // Overflowing sizes clamp at the top of u32, negative and tiny ones at 1.
        {4'000'000'000u, 2, 2.0f, 1.0f, kDefaultWindowSize, {4'294'967'295u, 2}},
        {100, 100, -1.0f, 0.001f, kDefaultWindowSize, {1, 1}},
        // A 0 side or a scale that is not finite keeps the current size.
        {0, 0, kInf, kInf, kDefaultWindowSize, {640, 480}},
        {0, 480, 1.0f, 1.0f, {800, 600}, {800, 600}},
        {320, 240, kNaN, 1.0f, {800, 600}, {800, 600}},
        {320, 240, 1.0f, -kInf, kDefaultWindowSize, {640, 480}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(requested_window_size(c.width, c.height, c.x_scale, c.y_scale, c.current),
                  c.expected)
            << c.width << "x" << c.height << " scales " << c.x_scale << ", " << c.y_scale;
    }
}

struct FitCase {
    Size logical, physical;
    ViewportFit expected;
};

TEST(FitViewport, ScalesUniformlyAndCentres) {
    const FitCase cases[] = {
        {{320, 240}, {640, 480}, {0, 0, 2.0f, 640, 480}},
        {{320, 200}, {800, 600}, {0, 50, 2.5f, 800, 500}},
        {{400, 300}, {1000, 600}, {100, 0, 2.0f, 800, 600}},
        {{640, 480}, {1000, 480}, {180, 0, 1.0f, 640, 480}},
        // A logical screen with a 0 side fills the window unscaled: no NaN, no infinity.
        {{0, 0}, {640, 480}, {0, 0, 1.0f, 640, 480}},
        {{0, 480}, {640, 480}, {0, 0, 1.0f, 640, 480}},
        // A window of 0 x 0 gives scale 0, still finite.
        {{320, 240}, {0, 0}, {0, 0, 0.0f, 0, 0}},
    };
    for (const auto& c : cases) {
        const ViewportFit fit = fit_viewport(c.logical, c.physical);
        EXPECT_EQ(fit, c.expected) << c.logical.width << "x" << c.logical.height << " in "
                                   << c.physical.width << "x" << c.physical.height;
        EXPECT_EQ(fit_scale(c.logical, c.physical), c.expected.scale);
    }
}

}  // namespace
}  // namespace velto::gfx
