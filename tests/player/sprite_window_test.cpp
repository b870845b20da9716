// Sprites and images in a real window under the virtual display, read back pixel by pixel:
// sprites of every 16-bit id show, an image named in small letters is found where CLS clears
// to it, and a sheet made by TOSPRITESHEET draws its frames with PUTIMAGE.
//
// The games draw on a 320 x 200 screen shown twice as large in a 640 x 480 window between bars
// of 40 rows, so the screen pixel (x, y) is the window pixel (2x, 40 + 2y).
#include <gtest/gtest.h>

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

constexpr Rgb kRed{0xAA, 0x00, 0x00};
constexpr Rgb kBlue{0x00, 0x00, 0xAA};
constexpr Rgb kGreen{0x00, 0xAA, 0x00};
constexpr Rgb kYellow{0xFF, 0xFF, 0x55};

struct Spot {
    const char* what;
    int x, y;  // on the 320 x 200 screen
    Rgb colour;
};

std::string text(Rgb colour) {
    return "(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " +
           std::to_string(colour.b) + ")";
}

// Up to a minute on screen, so that the picture can be read at leisure.
constexpr std::string_view kScreen =
    "SCREEN 320, 200, 2, 2.4, \"Sprites\"\n"
    "NEWIMAGE 16, 16, 14, \"backdrop\"\n"
    "CLS TOIMAGE(\"BACKDROP\")\n";
constexpr std::string_view kWait = "t = 0\nDO\n  DELAY 16\n  t = t + 1\nLOOP UNTIL t > 3600\n";

class SpriteWindow : public velto::testing::WindowGameTest {
  protected:
    // Plays the program and checks every spot once they all show; the window is closed after.
    void expect_spots(std::string_view name, const std::string& program,
                      const std::vector<Spot>& spots) {
        const fs::path game = sandbox.root() / "games" / std::string(name);
        fs::create_directories(game);
        std::ofstream(game / "main.bas") << program;
        ProcessOptions options;
        options.display = true;
        options.limit = std::chrono::seconds(90);
        const StartedProcess started = sandbox.start(game, options);
        const std::optional<XWindowId> window = window_of(started);
        ASSERT_TRUE(window);
        const auto at = [](const Picture& picture, const Spot& spot) {
            return picture.at(2 * spot.x, 40 + 2 * spot.y);
        };
        const Picture picture = picture_when(*window, [&](const Picture& p) {
            if (p.width != 640 || p.height != 480) return false;
            for (const Spot& spot : spots)
                if (at(p, spot) != spot.colour) return false;
            return true;
        });
        ASSERT_EQ(picture.width, 640);
        ASSERT_EQ(picture.height, 480);
        for (const Spot& spot : spots)
            EXPECT_EQ(at(picture, spot), spot.colour)
                << spot.what << " at " << spot.x << ", " << spot.y << " is "
                << text(at(picture, spot));
        x.request_close(*window);
        const ProcessRun run = velto::testing::wait_process(started);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.signal, 0) << run.err;
        EXPECT_EQ(run.err.find("Velto-tan"), std::string::npos) << run.err;
    }
};

TEST_F(SpriteWindow, SpritesOfEverySixteenBitIdShow) {
    std::string program = std::string(kScreen) + "NEWIMAGE 16, 16, 4, \"red\"\n";
    const int ids[] = {2047, 2048, 3000, 65535};
    std::vector<Spot> spots = {{"the backdrop", 4, 4, kYellow},
                               {"between two sprites", 44, 28, kYellow}};
    for (int i = 0; i < 4; ++i) {
        const std::string id = std::to_string(ids[i]);
        const int left = 20 + 40 * i;
        program += "SET SPRITE " + id + ", " + std::to_string(left) + ", 20, \"red\"\n" +
                   "SHOW SPRITE " + id + "\n";
        spots.push_back({"a sprite", left + 8, 28, kRed});
    }
    expect_spots("ids", program + std::string(kWait), spots);
}

TEST_F(SpriteWindow, ImagesAreFoundByAnyCaseAndSheetsDrawTheirFrames) {
    // The backdrop is cleared to under a name in small letters; the sheet's frames are the two
    // images side by side.
    const std::string program =
        "SCREEN 320, 200, 2, 2.4, \"Images\"\n"
        "NEWIMAGE 16, 16, 14, \"Backdrop\"\n"
        "CLS TOIMAGE(\"backdrop\")\n"
        "NEWIMAGE 16, 16, 2, \"green\"\nNEWIMAGE 16, 16, 1, \"blue\"\n"
        "TOSPRITESHEET \"sheet\", \"green\", \"blue\"\n"
        "PUTIMAGE (40, 20), \"Sheet\", 1\nPUTIMAGE (80, 20), \"SHEET\", 0\n"
        "FRAMES = FRAMECOUNT(\"sheet\")\n"
        "IF FRAMES = 2 THEN\n  PUTIMAGE (120, 20), \"sheet\", 1\nEND IF\n" +
        std::string(kWait);
    expect_spots("images", program,
                 {{"the backdrop", 4, 4, kYellow},
                  {"frame 1", 48, 28, kBlue},
                  {"frame 0", 88, 28, kGreen},
                  {"frame 1 again, after FRAMECOUNT", 128, 28, kBlue},
                  {"right of the frames", 140, 28, kYellow}});
}

}  // namespace
