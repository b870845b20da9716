// The shared start of a test that plays a game with the built player in a real window under the
// virtual display: it needs a display and the real engines (the null engines draw no window),
// and holds the sandbox the game runs in and the test's own X connection.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "../veltogfx/display_required.hpp"
#include "play_sandbox.hpp"
#include "player_process.hpp"
#include "x_window.hpp"

namespace velto::testing {

// Readiness bound only: a window or picture that never shows fails here instead of hanging.
inline constexpr auto kWindowPatience = std::chrono::seconds(30);

class WindowGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VELTO_REQUIRE_DISPLAY();
        if (kOnNullEngines) GTEST_SKIP() << "the null engines draw no window";
        ASSERT_TRUE(x.connected());
    }

    // The process's first window once it shows; absent (and a failure) when none appears.
    std::optional<XWindowId> window_of(const StartedProcess& process) {
        const std::optional<XWindowId> window = wait_for_window(x, process.pid, kWindowPatience);
        if (!window) ADD_FAILURE() << "no game window";
        return window;
    }

    // The window's pixels once `ready` holds for them; the last picture taken when it never does.
    template <typename Ready>
    Picture picture_when(XWindowId window, Ready ready) {
        return capture_when(x, window, ready, kWindowPatience);
    }

    Sandbox sandbox;
    XConnection x;
};

// A window game on each GPU back end: the parameter is the `--gpu` choice ("gl", "vulkan"),
// which `gpu_options` passes to the player. The pictures must not tell them apart.
class WindowGameOnEachBackend : public WindowGameTest,
                                public ::testing::WithParamInterface<std::string> {
  protected:
    [[nodiscard]] ProcessOptions gpu_options() const {
        ProcessOptions options;
        options.display = true;
        options.arguments = {"--gpu", GetParam()};
        return options;
    }
};

#define VELTO_ON_EACH_PLAYER_BACKEND(suite)                                                \
    INSTANTIATE_TEST_SUITE_P(Backends, suite, ::testing::Values("gl", "vulkan"),           \
                             [](const ::testing::TestParamInfo<std::string>& info) {       \
                                 return info.param == "gl" ? std::string("Gl") : "Vulkan"; \
                             })

}  // namespace velto::testing
