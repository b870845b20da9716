// Without a display the probe says so and the event loop is refused (SDL's off-screen driver is
// no display); an event loop can be made again after a failed attempt.
#include <gtest/gtest.h>

#include "../display_required.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx::window {
namespace {

TEST(NoDisplay, ProbeIsFalseAndLoopCreationFailsCleanly) {
    const bool had_display = display_available();
    {
        test::UnsetEnv display("DISPLAY");
        test::UnsetEnv wayland("WAYLAND_DISPLAY");
        test::UnsetEnv driver("SDL_VIDEODRIVER");
        EXPECT_FALSE(display_available());
        auto loop = EventLoop::create();
        ASSERT_FALSE(loop.ok());
        EXPECT_EQ(loop.error().rfind("Failed to create event loop: ", 0), 0u) << loop.error();
    }
    if (had_display) {
        EXPECT_TRUE(display_available());
        auto again = EventLoop::create();
        EXPECT_TRUE(again.ok()) << again.error();
    }
}

}  // namespace
}  // namespace velto::gfx::window
