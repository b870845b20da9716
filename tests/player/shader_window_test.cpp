// SHADER blocks played with the built player in a real window: the window's pixels show that a
// colour parameter's default and a colour argument reach the GPU as written, that shader
// arithmetic groups as the language's own (* and / before + and -), and that a sum of 300 terms
// draws. These need the real engines: on the null engines there is no picture to read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "window_game.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::Picture;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::Rgb;
using velto::testing::StartedProcess;
using velto::testing::XWindowId;

struct Spot {
    const char* what;
    int x, y;
    Rgb colour;
};

std::string text(Rgb colour) {
    return "(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " +
           std::to_string(colour.b) + ")";
}

// One step of rounding between the shader's float and the window's byte.
bool close_to(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

std::string long_sum() {
    std::string sum = "0.002";
    for (int i = 1; i < 300; ++i) sum += " + 0.002";
    return sum;
}

// Four white 40 x 40 sprites in a 320 x 200 screen, each under a shader; the screen is shown
// twice as large between bars of 40 rows, so screen pixel (x, y) is window pixel (2x, 40 + 2y).
std::string shader_game() {
    return "SCREEN 320, 200\n"
           "NEWIMAGE 40, 40, 15, \"white\"\n"
           "SHADER \"tint\"\n"
           "  USE COLOR tint DEFAULT rgb(1, 0, 0)\n"
           "  WHEN DRAWING\n"
           "    SET COLOR = IMAGE * tint\n"
           "  END WHEN\n"
           "END SHADER\n"
           "SHADER \"order\"\n"
           "  WHEN DRAWING\n"
           "    SET COLOR = RGB(0.2 + 0.3 * 2, 0.5 - 0.25 / 0.5, 1 - 0.5 * 2)\n"
           "  END WHEN\n"
           "END SHADER\n"
           "SHADER \"sum\"\n"
           "  WHEN DRAWING\n"
           "    SET COLOR = RGB(" +
           long_sum() +
           ", 0, 0)\n"
           "  END WHEN\n"
           "END SHADER\n"
           "SET SPRITE 1, 20, 20, \"white\"\n"
           "SHOW SPRITE 1\n"
           "SET SPRITE 1 SHADER \"tint\"\n"
           "SET SPRITE 2, 80, 20, \"white\"\n"
           "SHOW SPRITE 2\n"
           "SET SPRITE 2 SHADER \"tint\", @tint = (0, 1, 0)\n"
           "SET SPRITE 3, 140, 20, \"white\"\n"
           "SHOW SPRITE 3\n"
           "SET SPRITE 3 SHADER \"order\"\n"
           "SET SPRITE 4, 200, 20, \"white\"\n"
           "SHOW SPRITE 4\n"
           "SET SPRITE 4 SHADER \"sum\"\n"
           "DELAY 60000\n";
}

class ShaderWindow : public velto::testing::WindowGameTest {};

TEST_F(ShaderWindow, ColoursAndArithmeticReachTheScreenAsWritten) {
    const fs::path game = sandbox.root() / "games" / "shaders";
    fs::create_directories(game);
    std::ofstream(game / "main.bas") << shader_game();
    ProcessOptions options;
    options.display = true;
    options.limit = std::chrono::seconds(60);
    const StartedProcess started = sandbox.start(game, options);
    const std::optional<XWindowId> window = window_of(started);
    ASSERT_TRUE(window);
    const std::vector<Spot> spots = {
        {"the colour default, red", 2 * 40, 40 + 2 * 40, Rgb{255, 0, 0}},
        {"the colour argument, green", 2 * 100, 40 + 2 * 40, Rgb{0, 255, 0}},
        // Strictly from the left these would be 1.0, 0.5 and 1.0.
        {"0.2 + 0.3 * 2, 0.5 - 0.25 / 0.5, 1 - 0.5 * 2", 2 * 160, 40 + 2 * 40, Rgb{204, 0, 0}},
        {"300 terms of 0.002", 2 * 220, 40 + 2 * 40, Rgb{153, 0, 0}},
    };
    const Picture picture = picture_when(*window, [&](const Picture& shown) {
        if (shown.width != 640 || shown.height != 480) return false;
        for (const Spot& spot : spots)
            if (!close_to(shown.at(spot.x, spot.y), spot.colour)) return false;
        return true;
    });
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    for (const Spot& spot : spots) {
        EXPECT_TRUE(close_to(picture.at(spot.x, spot.y), spot.colour))
            << spot.what << ": " << text(picture.at(spot.x, spot.y)) << ", not "
            << text(spot.colour);
    }
    x.request_close(*window);
    const ProcessRun run = velto::testing::wait_process(started);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.err.find("Velto-tan"), std::string::npos) << run.err;
}

}  // namespace
