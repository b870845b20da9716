// What a player sees in the window when a game fails: the explanation on the error screen until
// a key, a click or the window's close, and the process's exit code 1; a sprite whose image was
// never loaded is named on standard error once. These need the real engines.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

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
using namespace std::chrono_literals;

constexpr Rgb kScreen{40, 40, 50};     // the error screen's ground
constexpr Rgb kHeading{255, 210, 80};  // the mascot's heading

class ErrorScreenWindow : public velto::testing::WindowGameTest {
  protected:
    StartedProcess start(std::string_view name, std::string_view program) {
        const fs::path game = sandbox.root() / "games" / std::string(name);
        fs::create_directories(game);
        std::ofstream(game / "main.bas") << program;
        ProcessOptions options;
        options.display = true;
        options.limit = std::chrono::seconds(90);
        return sandbox.start(game, options);
    }
};

bool has(const Picture& picture, int x0, int y0, int x1, int y1, Rgb colour) {
    for (int y = y0; y < y1 && y < picture.height; ++y)
        for (int x = x0; x < x1 && x < picture.width; ++x)
            if (picture.at(x, y) == colour) return true;
    return false;
}

// The screen: its ground in the corners, the heading in the first line at the left margin.
bool shows_error_screen(const Picture& picture) {
    return picture.width == 640 && picture.height == 480 && picture.at(0, 0) == kScreen &&
           picture.at(639, 479) == kScreen && has(picture, 16, 16, 140, 28, kHeading);
}

TEST_F(ErrorScreenWindow, ARuntimeErrorStaysInTheWindowUntilAKeyAndTheRunExitsOne) {
    const StartedProcess game =
        start("failing", "CLS 2\nPRINT \"before\"\nDELAY 300\nX = 1 / 0\nPRINT \"after\"\n");
    const std::optional<XWindowId> window = window_of(game);
    ASSERT_TRUE(window);
    const Picture picture = picture_when(*window, shows_error_screen);
    EXPECT_TRUE(shows_error_screen(picture)) << "no error screen";
    // It waits for the player: still there a while later.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(x.windows_of(game.pid).empty()) << "the window closed unread";
    const auto pressed = std::chrono::steady_clock::now();
    x.press_key(*window, "space", false, 60ms);
    const ProcessRun run = velto::testing::wait_process(game);
    EXPECT_FALSE(run.timed_out);
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 5s);
    EXPECT_EQ(run.exit_code, 1);
    // Standard error has the report as in a terminal run, complete before the screen waited.
    EXPECT_NE(run.err.find("Whoops! You tried to divide by zero"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[veltoplayer] Program exited with code 1\n"), std::string::npos);
}

TEST_F(ErrorScreenWindow, ClosingTheWindowEndsTheErrorScreen) {
    const StartedProcess game = start("closing", "A = 0\nX = 5 / A\n");
    const std::optional<XWindowId> window = window_of(game);
    ASSERT_TRUE(window);
    (void)picture_when(*window, shows_error_screen);
    x.request_close(*window);
    const ProcessRun run = velto::testing::wait_process(game);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 1);
}

// A syntax error is found before the game starts: no window opens for it.
TEST_F(ErrorScreenWindow, ASyntaxErrorOpensNoWindow) {
    const ProcessRun run = velto::testing::wait_process(start("syntax", "PRINT (1\n"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("Velto-tan here!"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Creating GpuRenderer"), std::string::npos) << run.err;
}

TEST_F(ErrorScreenWindow, ASpriteWithoutItsImageIsNamedOnceOnStandardError) {
    const StartedProcess game = start("no_image",
                                      "SET SPRITE 0, 10, 10, \"nosuchimage\"\n"
                                      "SHOW SPRITE 0\n"
                                      "SET SPRITE 1, 20, 10, \"nosuchimage\"\n"
                                      "SET SPRITE 0, 30, 10, \"nosuchimage\"\n"
                                      "DELAY 500\n");
    const std::optional<XWindowId> window = window_of(game);
    ASSERT_TRUE(window);
    const ProcessRun run = velto::testing::wait_process(game);
    EXPECT_EQ(run.exit_code, 0);
    const std::string warning =
        "[veltogfx] Warning: Sprite image 'NOSUCHIMAGE' is not loaded: sprites that show it "
        "draw nothing\n";
    const std::size_t first = run.err.find(warning);
    EXPECT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(warning, first + 1), std::string::npos) << "more than once";
}

}  // namespace
