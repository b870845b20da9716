// Escape in a real window (the virtual display) opens the exit confirmation drawn by the engine:
// "Y" ends the run, "N" puts the game back and it goes on. The null engines draw no window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "play_sandbox.hpp"
#include "player_process.hpp"
#include "window_game.hpp"
#include "x_window.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::Picture;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::Rgb;
using velto::testing::StartedProcess;
using velto::testing::XWindowId;

constexpr Rgb kPanel{40, 40, 50};  // the dialog's panel
constexpr Rgb kGreen{0, 0xAA, 0};  // the game's screen

class ExitDialog : public velto::testing::WindowGameTest {
  protected:
    // A 640 x 480 game that shows green and waits, then says it finished.
    StartedProcess start_waiting_game() {
        const fs::path game = sandbox.root() / "games" / "waiting";
        fs::create_directories(game);
        std::ofstream(game / "main.bas") << "SCREEN 640, 480, 1, 1, \"Waiting\"\n"
                                            "CLS 2\n"
                                            "DELAY 60000\n"
                                            "PRINT \"finished\"\n";
        ProcessOptions options;
        options.display = true;
        options.limit = std::chrono::seconds(90);
        return sandbox.start(game, options);
    }

    // Whether the window shows the pixel (a point of the 640 x 480 screen) in that colour.
    bool showing(XWindowId window, int x_at, int y_at, Rgb colour) {
        const Picture picture = picture_when(window, [&](const Picture& p) {
            return p.width == 640 && p.height == 480 && p.at(x_at, y_at) == colour;
        });
        return picture.width == 640 && picture.height == 480 && picture.at(x_at, y_at) == colour;
    }

    // Escape once the game shows; the window once the dialog is on it, none when it never is.
    std::optional<XWindowId> escape_in(const StartedProcess& game) {
        const std::optional<XWindowId> window = window_of(game);
        if (!window || !showing(*window, 320, 20, kGreen)) {
            ADD_FAILURE() << "the game did not show";
            return std::nullopt;
        }
        x.press_key(*window, "Escape");
        if (!showing(*window, 110, 150, kPanel)) {
            ADD_FAILURE() << "no exit dialog";
            return std::nullopt;
        }
        return window;
    }
};

TEST_F(ExitDialog, EscapeThenYEndsTheRun) {
    const StartedProcess game = start_waiting_game();
    const std::optional<XWindowId> window = escape_in(game);
    ASSERT_TRUE(window);
    x.press_key(*window, "y", true);
    const ProcessRun run = velto::testing::wait_process(game);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.find("finished"), std::string::npos);
}

TEST_F(ExitDialog, EscapeThenNKeepsTheGameGoing) {
    const StartedProcess game = start_waiting_game();
    const std::optional<XWindowId> window = escape_in(game);
    ASSERT_TRUE(window);
    // Lower-case y does not answer; N does, and the game's picture comes back.
    x.press_key(*window, "y");
    x.press_key(*window, "n", true);
    EXPECT_TRUE(showing(*window, 110, 150, kGreen)) << "the game did not come back";
    EXPECT_FALSE(x.windows_of(game.pid).empty());
    x.request_close(*window);
    const ProcessRun run = velto::testing::wait_process(game);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.out.find("finished"), std::string::npos);
}

}  // namespace
