// A game in a real window under the virtual display takes typed input: INPUT gets the line typed
// into the window, and afterwards keys and the mouse reach KEYDOWN, INKEY$, MOUSEX and MOUSEY.
// Keys and clicks are sent to the game's window with xdotool. A print with a rate is typed out
// and TYPING ends with it. Closing the window ends a waiting INPUT at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "play_sandbox.hpp"
#include "player_process.hpp"
#include "window_game.hpp"
#include "x_window.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::kWindowPatience;
using velto::testing::Picture;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::Rgb;
using velto::testing::StartedProcess;
using velto::testing::XWindowId;

constexpr Rgb kBlue{0x00, 0x00, 0xAA};

// Each stage's result goes to a file of its own, so the test knows when to act next. The loops
// give up after about 30 s so that a lost key cannot leave the game running.
constexpr std::string_view kTypingGame =
    "SCREEN 320, 200\n"
    "COLOR 15, 1\n"
    "INPUT \"Name? \", N$\n"
    "SAVETEXT \"name.txt\", N$\n"
    "W = 0\n"
    "WHILE INKEY$ <> \"q\" AND W < 3000\n"
    "  DELAY 10\n"
    "  W = W + 1\n"
    "WEND\n"
    "K$ = \"up\"\n"
    "IF KEYDOWN(\"Q\") THEN K$ = \"held\"\n"
    "SAVETEXT \"key.txt\", K$\n"
    "W = 0\n"
    "WHILE NOT MOUSEDOWN(0) AND W < 3000\n"
    "  DELAY 10\n"
    "  W = W + 1\n"
    "WEND\n"
    "SAVETEXT \"mouse.txt\", STR$(MOUSEX) + \",\" + STR$(MOUSEY)\n";

bool xdotool(const std::string& args) {
    return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

// The file's text once the game has written it; absent when it never does.
std::optional<std::string> wait_for_file(const fs::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + kWindowPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // written whole
            return velto::testing::read_whole(path);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::string without_spaces(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\r'; });
    return text;
}

class LineInputWindow : public velto::testing::WindowGameTest {};

TEST_F(LineInputWindow, TypedLineReachesInputThenKeysAndMouseReachTheGame) {
    if (!xdotool("version")) GTEST_SKIP() << "xdotool is not installed";
    const fs::path game = sandbox.root() / "games" / "typing";
    fs::create_directories(game);
    std::ofstream(game / "main.bas", std::ios::binary) << kTypingGame;

    ProcessOptions options;
    options.display = true;
    options.limit = std::chrono::seconds(90);
    options.env = {{"TMPDIR", sandbox.temp().string()}, {"SDL_AUDIODRIVER", "dummy"}};
    const StartedProcess started =
        velto::testing::start_process(VELTOPLAYER_BIN, {"--no-splash", game.string()}, options);
    const std::optional<XWindowId> window = window_of(started);
    ASSERT_TRUE(window);
    const std::string id = std::to_string(*window);

    // The prompt's background shows once the line input is open and waiting for keys.
    const Picture prompt = picture_when(*window, [](const Picture& picture) {
        return std::find(picture.pixels.begin(), picture.pixels.end(), kBlue) !=
               picture.pixels.end();
    });
    ASSERT_NE(std::find(prompt.pixels.begin(), prompt.pixels.end(), kBlue), prompt.pixels.end())
        << "no prompt drawn";
    ASSERT_TRUE(xdotool("type --window " + id + " --delay 30 bob"));
    ASSERT_TRUE(xdotool("key --window " + id + " BackSpace b Return"));
    const std::optional<std::string> name = wait_for_file(game / "name.txt");
    ASSERT_TRUE(name) << "INPUT never returned";
    EXPECT_EQ(*name, "bob");

    // After the line, a held key is a key again.
    ASSERT_TRUE(xdotool("keydown --window " + id + " q"));
    const std::optional<std::string> key = wait_for_file(game / "key.txt");
    (void)xdotool("keyup --window " + id + " q");
    ASSERT_TRUE(key) << "INKEY$ never saw the key";
    EXPECT_EQ(*key, "held");

    // The 320 x 200 screen fills the default 640 x 480 window at scale 2 between bars of 40.
    // Other tests open their windows at the display's top left: out there, and on top, the
    // pointer's moves reach this window and no other.
    ASSERT_TRUE(xdotool("windowmove --sync " + id + " 620 520"));
    ASSERT_TRUE(xdotool("windowraise " + id));
    ASSERT_TRUE(xdotool("mousemove --window " + id + " 300 240"));
    ASSERT_TRUE(xdotool("mousedown --window " + id + " 1"));
    const std::optional<std::string> mouse = wait_for_file(game / "mouse.txt");
    (void)xdotool("mouseup --window " + id + " 1");
    ASSERT_TRUE(mouse) << "MOUSEDOWN never saw the click";
    EXPECT_EQ(without_spaces(*mouse), "150,100");

    const ProcessRun run = velto::testing::wait_process(started);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
}

TEST_F(LineInputWindow, TypingEndsOnceAPrintWithARateIsTypedOut) {
    const fs::path game = sandbox.root() / "games" / "typewriter";
    fs::create_directories(game);
    // Five characters 20 ms apart take about a tenth of a second; the loop gives up at 10 s.
    std::ofstream(game / "main.bas", std::ios::binary) << "SCREEN 320, 200\n"
                                                          "PRINT RATE(20) \"Hello\"\n"
                                                          "W = 0\n"
                                                          "WHILE TYPING AND W < 1000\n"
                                                          "  DELAY 10\n"
                                                          "  W = W + 1\n"
                                                          "WEND\n"
                                                          "R$ = \"done\"\n"
                                                          "IF TYPING THEN R$ = \"still typing\"\n"
                                                          "SAVETEXT \"typed.txt\", R$\n";
    ProcessOptions options;
    options.display = true;
    options.limit = std::chrono::seconds(60);
    options.env = {{"TMPDIR", sandbox.temp().string()}, {"SDL_AUDIODRIVER", "dummy"}};
    const ProcessRun run =
        velto::testing::run_process(VELTOPLAYER_BIN, {"--no-splash", game.string()}, options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(velto::testing::read_whole(game / "typed.txt"), "done");
}

// Closing the window while INPUT waits ends the run at once, as it ends a DELAY: no statement
// after the INPUT runs and the interpreter thread is not left behind.
TEST_F(LineInputWindow, ClosingTheWindowEndsAWaitingInputAtOnce) {
    const fs::path game = write_game(
        "asking",
        "SCREEN 320, 200\nCOLOR 15, 1\nINPUT \"Name? \", N$\nSAVETEXT \"after.txt\", N$\n");
    const StartedProcess started = start_in_window(game);
    const std::optional<XWindowId> window = window_of(started);
    ASSERT_TRUE(window);
    (void)picture_when(*window, [](const Picture& picture) {
        return std::find(picture.pixels.begin(), picture.pixels.end(), kBlue) !=
               picture.pixels.end();
    });
    const auto closed = std::chrono::steady_clock::now();
    x.request_close(*window);
    const ProcessRun run = velto::testing::wait_process(started);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::milliseconds(1500));
    EXPECT_EQ(run.err.find("didn't exit in time"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(game / "after.txt"));
}

// The pointer rests where it was when the game changes its screen: MOUSEX and MOUSEY give that
// place in the new screen's pixels (320 x 200 at scale 2 in the 640 x 480 window) without
// waiting for the pointer to move.
TEST_F(LineInputWindow, MouseCoordinatesAreScreenPixelsBeforeThePointerMovesAgain) {
    if (!xdotool("version")) GTEST_SKIP() << "xdotool is not installed";
    const fs::path game =
        write_game("pointer",
                   "SAVETEXT \"open.txt\", \"1\"\n"
                   "W = 0\n"
                   "WHILE MOUSEX = 0 AND W < 3000\n"
                   "  DELAY 10\n"
                   "  W = W + 1\n"
                   "WEND\n"
                   "DELAY 200\n"
                   "B$ = STR$(MOUSEX) + \",\" + STR$(MOUSEY)\n"
                   "SCREEN 320, 200\n"
                   "DELAY 500\n"
                   "SAVETEXT \"mouse.txt\", B$ + \" \" + STR$(MOUSEX) + \",\" + STR$(MOUSEY)\n");
    const StartedProcess started = start_in_window(game);
    const std::optional<XWindowId> window = window_of(started);
    ASSERT_TRUE(window);
    ASSERT_TRUE(wait_for_file(game / "open.txt"));
    const std::string id = std::to_string(*window);
    ASSERT_TRUE(xdotool("windowmove --sync " + id + " 620 520"));
    ASSERT_TRUE(xdotool("windowraise " + id));
    // On the default 640 x 480 screen a window pixel is a screen pixel.
    ASSERT_TRUE(xdotool("mousemove --window " + id + " 300 240"));
    const std::optional<std::string> mouse = wait_for_file(game / "mouse.txt");
    ASSERT_TRUE(mouse) << "the game never saw the pointer";
    // Before and after SCREEN: the same place, at half the coordinates.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(mouse->c_str(), "%d,%d %d,%d", &x0, &y0, &x1, &y1), 4) << *mouse;
    EXPECT_GT(x0, 0);
    EXPECT_EQ(x1, x0 / 2) << *mouse;
    EXPECT_EQ(y1, (y0 - 40) / 2) << *mouse;  // below the letterbox's top bar of 40 rows
    const ProcessRun run = velto::testing::wait_process(started);
    EXPECT_FALSE(run.timed_out);
}

// The editing line is wiped between frames over what the layer held under it: on a blue layer
// the typed text has blue around it, never the black of a cleared strip.
TEST_F(LineInputWindow, TheEditingLineKeepsTheLayersGround) {
    if (!xdotool("version")) GTEST_SKIP() << "xdotool is not installed";
    const fs::path game =
        write_game("ground", "SCREEN 320, 200\nCLS 1\nINPUT \"Name? \", N$\nDELAY 60000\n");
    const StartedProcess started = start_in_window(game);
    const std::optional<XWindowId> window = window_of(started);
    ASSERT_TRUE(window);
    const std::string id = std::to_string(*window);
    // The line's row: screen rows 0 to 9, window rows 40 to 59 (scale 2 below a bar of 40).
    const auto black_on_the_line = [](const Picture& picture) {
        if (picture.width != 640 || picture.height != 480) return true;
        for (int y = 40; y < 60; ++y)
            for (int x = 0; x < 320; ++x)
                if (picture.at(x, y) == Rgb{}) return true;
        return false;
    };
    (void)picture_when(*window, [](const Picture& picture) {
        return std::find(picture.pixels.begin(), picture.pixels.end(), kBlue) !=
               picture.pixels.end();
    });
    ASSERT_TRUE(xdotool("type --window " + id + " --delay 30 abc"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const Picture picture = x.capture(*window);
    EXPECT_FALSE(black_on_the_line(picture)) << "a cleared strip shows black under the line";
    x.request_close(*window);
    (void)velto::testing::wait_process(started);
}

// What a user sees of the editing line: the cursor after the prompt blinks, and after Enter the
// typed text stays without it. On the default screen (a window pixel a screen pixel) and on a
// SCREEN scaled into the window.
struct LineScreen {
    const char* name;
    const char* screen;  // the program's first line
    int scale;
    int top;  // the window row of the screen's first row
};

void PrintTo(const LineScreen& screen, std::ostream* out) {
    *out << screen.name;
}

class LineInputOnScreen : public velto::testing::WindowGameTest,
                          public ::testing::WithParamInterface<LineScreen> {
  protected:
    // Lit (white) pixels in the text cell at screen column `cell` of the first text row.
    [[nodiscard]] int lit_in_cell(const Picture& picture, int cell) const {
        const LineScreen& screen = GetParam();
        if (picture.width != 640 || picture.height != 480) return -1;
        int lit = 0;
        for (int y = screen.top; y < screen.top + 10 * screen.scale; ++y)
            for (int x = cell * 8 * screen.scale; x < (cell + 1) * 8 * screen.scale; ++x)
                lit += picture.at(x, y) == Rgb{0xFF, 0xFF, 0xFF};
        return lit;
    }
};

TEST_P(LineInputOnScreen, CursorBlinksAndEnterLeavesTheLineWithoutIt) {
    if (!xdotool("version")) GTEST_SKIP() << "xdotool is not installed";
    const fs::path game = write_game("blink", std::string(GetParam().screen) +
                                                  "\nCOLOR 15, 1\nINPUT \"Name? \", N$\n"
                                                  "SAVETEXT \"name.txt\", N$\nDELAY 60000\n");
    const StartedProcess started = start_in_window(game);
    const std::optional<XWindowId> window = window_of(started);
    ASSERT_TRUE(window);
    const std::string id = std::to_string(*window);
    // "Name? " fills cells 0 to 5; the cursor stands in cell 6.
    constexpr int kCursor = 6;
    const auto both_phases = [&](int cell) {
        bool shown = false, hidden = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (!(shown && hidden) && std::chrono::steady_clock::now() < deadline) {
            const int lit = lit_in_cell(x.capture(*window), cell);
            shown = shown || lit > 0;
            hidden = hidden || lit == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return std::pair{shown, hidden};
    };
    (void)picture_when(*window, [&](const Picture& picture) {
        return lit_in_cell(picture, 0) > 0;  // the prompt's "N"
    });
    const auto [shown, hidden] = both_phases(kCursor);
    EXPECT_TRUE(shown) << "the cursor never showed";
    EXPECT_TRUE(hidden) << "the cursor never blinked off";

    ASSERT_TRUE(xdotool("type --window " + id + " --delay 30 abc"));
    const auto [shown_after, hidden_after] = both_phases(kCursor + 3);
    EXPECT_TRUE(shown_after && hidden_after) << "the cursor after the typed text does not blink";
    ASSERT_TRUE(xdotool("key --window " + id + " Return"));
    const std::optional<std::string> name = wait_for_file(game / "name.txt");
    ASSERT_TRUE(name) << "INPUT never returned";
    EXPECT_EQ(*name, "abc");
    // The entered line stays as typed, for longer than a blink.
    for (int look = 0; look < 3; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const Picture picture = x.capture(*window);
        for (int cell = kCursor; cell < kCursor + 3; ++cell)
            EXPECT_GT(lit_in_cell(picture, cell), 0) << "typed character " << cell - kCursor;
        EXPECT_EQ(lit_in_cell(picture, kCursor + 3), 0) << "the cursor stays after Enter";
    }
    x.request_close(*window);
    (void)velto::testing::wait_process(started);
}

INSTANTIATE_TEST_SUITE_P(Screens, LineInputOnScreen,
                         ::testing::Values(LineScreen{"DefaultScreen", "REM", 1, 0},
                                           LineScreen{"Scaled", "SCREEN 320, 200", 2, 40}),
                         [](const ::testing::TestParamInfo<LineScreen>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
