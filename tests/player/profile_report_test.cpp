// `--profile` behind the real host loop: a report every 300 frames of the graphics engine on
// standard error, the start-up table (the renderer's and the window's creation among its phases)
// in the first one only, and the commands the engine executed.
#include <gtest/gtest.h>

#include <string>

#include "../veltocore/start/host_loop_rig.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/profiler.hpp"
#include "veltogfx/renderer/recording_renderer.hpp"

namespace velto::core::testing {
namespace {

std::size_t count_of(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(ProfileReport, EveryThreeHundredEngineFramesOnStandardError) {
    gfx::profiler_testing::set_profiling(true);
    LoopRig rig;
    rig.create_graphics_engine = []() -> Result<std::unique_ptr<GraphicsEngine>> {
        return std::unique_ptr<GraphicsEngine>(
            std::make_unique<gfx::GfxEngine>(std::make_unique<gfx::RecordingRenderer>()));
    };
    ::testing::internal::CaptureStderr();
    rig.run([](ProgramEnds& ends) {
        // Turns before the engine exists are no frames.
        for (int i = 0; i < 200; ++i) (void)ends.graphics->send_blocking(gfxproto::SetFont{});
        (void)ends.graphics->send_blocking(gfxproto::CreateWindow{.width = 8, .height = 8});
        // Each request takes at least one turn, so at least 650 frames: two reports.
        for (int i = 0; i < 650; ++i) (void)ends.graphics->send_blocking(gfxproto::SetFont{});
    });
    const std::string err = ::testing::internal::GetCapturedStderr();
    gfx::profiler_testing::set_profiling(false);
    gfx::profiler_testing::clear_startup_phases();

    // The windows follow each other; the start-up table comes once, before the first.
    EXPECT_EQ(count_of(err, "=== Profile Report (Frames 1-300: "), 1u) << err;
    EXPECT_EQ(count_of(err, "=== Profile Report (Frames 301-600: "), 1u) << err;
    EXPECT_EQ(count_of(err, "=== Startup Breakdown ===\n"), 1u) << err;
    EXPECT_LT(err.find("\n=== Startup Breakdown ===\n"), err.find("=== Profile Report (")) << err;
    EXPECT_NE(err.find("\ngpu_renderer_new   | "), std::string::npos) << err;
    EXPECT_NE(err.find("\nwindow_create      | "), std::string::npos) << err;
    EXPECT_NE(err.find("\nSetFont            | "), std::string::npos) << err;
}

}  // namespace
}  // namespace velto::core::testing
