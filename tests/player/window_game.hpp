// The shared start of a test that plays a game with the built player in a real window under the
// virtual display: it needs a display and the real engines (the null engines draw no window),
// and holds the sandbox the game runs in and the test's own X connection.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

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

    // A game folder of that name in the sandbox holding `source` as its main.bas.
    std::filesystem::path write_game(std::string_view name, std::string_view source) {
        const std::filesystem::path game = sandbox.root() / "games" / std::string(name);
        std::filesystem::create_directories(game);
        std::ofstream(game / "main.bas", std::ios::binary) << source;
        return game;
    }

    // The game started in a window, given a minute at most.
    StartedProcess start_in_window(const std::filesystem::path& game) {
        ProcessOptions options;
        options.display = true;
        options.limit = std::chrono::seconds(60);
        return sandbox.start(game, options);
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
