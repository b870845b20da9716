// The splash in a real window under the virtual display: the built-in program shows its
// checkerboard and its logo, then the game runs in the same window with nothing of the splash
// left on it; closing the window during the splash ends the run before the game starts; the
// start-up report names the splash's phases; a terminal run shows no splash at all. The colours
// and places are those of tools/splash_image/make_splash_image.py.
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
using velto::testing::kRunStartLog;
using velto::testing::kWindowPatience;
using velto::testing::Picture;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::Rgb;
using velto::testing::Sandbox;
using velto::testing::StartedProcess;
using velto::testing::terminal_text;
using velto::testing::XWindowId;

constexpr std::string_view kComplete = "[veltoplayer] Splash complete, starting game\n";

constexpr Rgb kLogoFill{24, 72, 160};    // the logo's disc
constexpr Rgb kTile0{0x00, 0x00, 0x00};  // palette colour 0
constexpr Rgb kTile20{68, 68, 68};       // palette colour 20
constexpr Rgb kBlue{0x00, 0x00, 0xAA};   // palette colour 1, the test game's background

// Inside the disc, away from the ring and the V.
constexpr int kLogoX = 320, kLogoY = 160;

class SplashWindow : public velto::testing::WindowGameTest {
  protected:
    // A game that paints the screen blue, writes a file and waits a moment.
    fs::path blue_game(const std::string& name, const std::string& tail = "DELAY 1500\n") {
        const fs::path game = sandbox.root() / "games" / name;
        fs::create_directories(game);
        std::ofstream(game / "main.bas")
            << "SCREEN 640, 480\nCLS 1\nSAVETEXT \"ran.txt\", \"yes\"\n"
            << tail;
        return game;
    }

    StartedProcess start(const fs::path& game, std::vector<std::string> extra = {}) {
        ProcessOptions options;
        options.display = true;
        options.splash = true;
        options.limit = std::chrono::seconds(60);
        options.env = {{"VELTO_ENGINES", ""}, {"SDL_AUDIODRIVER", "dummy"}};
        options.env.emplace_back("TMPDIR", sandbox.temp().string());
        extra.push_back(game.string());
        return velto::testing::start_process(VELTOPLAYER_BIN, extra, options);
    }
};

// The checkerboard's colours along a band below the logo and the text.
std::pair<int, int> tile_counts(const Picture& picture, int& others) {
    int zero = 0, twenty = 0;
    others = 0;
    for (int y = 400; y < 480; y += 20)
        for (int x = 4; x < 640; x += 9) {
            const Rgb colour = picture.at(x, y);
            zero += colour == kTile0;
            twenty += colour == kTile20;
            others += !(colour == kTile0) && !(colour == kTile20);
        }
    return {zero, twenty};
}

TEST_F(SplashWindow, TheSplashShowsThenTheGameRunsCleanInTheSameWindow) {
    const fs::path game = blue_game("after_splash");
    const StartedProcess started = start(game);
    const std::optional<XWindowId> window = window_of(started);
    ASSERT_TRUE(window);

    // The logo at full alpha, over the checkerboard.
    const Picture splash = picture_when(*window, [](const Picture& p) {
        return p.width == 640 && p.height == 480 && p.at(kLogoX, kLogoY) == kLogoFill;
    });
    ASSERT_EQ(splash.width, 640);
    EXPECT_EQ(splash.at(kLogoX, kLogoY), kLogoFill) << "the logo never showed at full alpha";
    // The fade-in alone takes half a second.
    EXPECT_GE(std::chrono::steady_clock::now() - started.start, std::chrono::milliseconds(500));
    int others = 0;
    const auto [zero, twenty] = tile_counts(splash, others);
    EXPECT_GT(zero, 0);
    EXPECT_GT(twenty, 0);
    EXPECT_EQ(others, 0) << "the checkerboard shows other colours";
    EXPECT_EQ(x.title(*window), "VeltoBASIC");

    // The game's picture, in the same window: blue everywhere, nothing of the splash on it.
    const Picture played = picture_when(
        *window, [](const Picture& p) { return p.width == 640 && p.at(4, 4) == kBlue; });
    int not_blue = 0;
    for (int y = 0; y < played.height; y += 3)
        for (int x = 0; x < played.width; x += 3) not_blue += !(played.at(x, y) == kBlue);
    EXPECT_EQ(not_blue, 0) << "the splash shows through the game's first picture";
    EXPECT_EQ(x.windows_of(started.pid).size(), 1u);

    const ProcessRun run = velto::testing::wait_process(started);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find(kComplete), std::string::npos) << run.err;
    EXPECT_GE(run.elapsed, std::chrono::seconds(3)) << "the splash lasts three seconds";
    std::ifstream ran(game / "ran.txt");
    EXPECT_TRUE(ran.good()) << "the game did not run";
}

TEST_F(SplashWindow, ClosingTheWindowDuringTheSplashEndsTheRunBeforeTheGame) {
    // A game that would report a runtime error, had it run.
    const fs::path folder = sandbox.root() / "games" / "never_runs";
    fs::create_directories(folder);
    std::ofstream(folder / "main.bas") << "X = 1 \\ 0\n";
    const fs::path cart = sandbox.pack_folder(folder, "named.veltocart", {"--name", "Named Game"});

    const StartedProcess started = start(cart);
    const std::optional<XWindowId> window = window_of(started);
    ASSERT_TRUE(window);
    // The splash's window carries the cart's name.
    EXPECT_EQ(x.title(*window), "Named Game");
    x.request_close(*window);
    const ProcessRun run = velto::testing::wait_process(started);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err.find(kComplete), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("divide by zero"), std::string::npos) << run.err;
    EXPECT_TRUE(sandbox.temp_is_empty()) << "the cart's extraction folder was left behind";
}

TEST_F(SplashWindow, TheStartUpReportNamesTheSplashPhases) {
    // The report comes every 300 frames; the game waits until the test has read one.
    const StartedProcess started = start(blue_game("profiled", "DELAY 60000\n"), {"--profile"});
    const std::optional<XWindowId> window = window_of(started);
    ASSERT_TRUE(window);
    std::string err;
    const auto deadline = std::chrono::steady_clock::now() + kWindowPatience;
    while (err.find("=== Startup Breakdown ===") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        err = velto::testing::read_whole(started.err);
    }
    x.request_close(*window);
    const ProcessRun run = velto::testing::wait_process(started);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (const char* phase : {"\npre_splash ", "\nsplash_parse ", "\nsplash_spawn "})
        EXPECT_NE(run.err.find(phase), std::string::npos) << phase << " in " << run.err;
}

// Without a display the run is a terminal run as before: no window, no splash, no error.
TEST(SplashTerminal, APrintGameWithoutADisplayPrintsAsBefore) {
    Sandbox sandbox;
    const fs::path game = sandbox.root() / "games" / "printing";
    fs::create_directories(game);
    std::ofstream(game / "main.bas") << "PRINT \"hello\"\n";
    const ProcessRun run = sandbox.play(game);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, terminal_text("hello\n"));
    EXPECT_EQ(run.err, kRunStartLog);
}

}  // namespace
