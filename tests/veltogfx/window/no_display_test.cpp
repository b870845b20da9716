// Without a display the probe says so and nothing aborts; an event loop can be made again
// after a failed attempt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "veltogfx/window/window.hpp"

namespace velto::gfx::window {
namespace {

// Unsets a variable for the test's scope.
class UnsetEnv {
  public:
    explicit UnsetEnv(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
        unsetenv(name);
    }
    ~UnsetEnv() {
        if (saved_) setenv(name_, saved_->c_str(), 1);
    }

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(NoDisplay, ProbeIsFalseAndLoopCreationFailsCleanly) {
    const bool had_display = display_available();
    {
        UnsetEnv display("DISPLAY");
        UnsetEnv wayland("WAYLAND_DISPLAY");
        UnsetEnv driver("SDL_VIDEODRIVER");
        EXPECT_FALSE(display_available());
        auto loop = EventLoop::create();
        if (!loop.ok()) {
            EXPECT_EQ(loop.error().rfind("Failed to create event loop: ", 0), 0u) << loop.error();
        }
    }
    if (had_display) {
        EXPECT_TRUE(display_available());
        auto again = EventLoop::create();
        EXPECT_TRUE(again.ok()) << again.error();
    }
}

}  // namespace
}  // namespace velto::gfx::window
