// Games played with the built player in a real window under a virtual display: the window shows
// what the game drew, upright, in its palette colours and places, with the letterbox bars in the
// clear colour; closing the window while the game waits in a long DELAY ends the run at once.
// A game with ships over a scrolled tile map matches its reference picture pixel by pixel.
// These need the real engines: on the null engines there is no picture to read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "play_sandbox.hpp"
#include "player_process.hpp"
#include "veltogfx/image_sdl/sdl_image_decoder.hpp"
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
using Clock = std::chrono::steady_clock;

// The repository's examples, next to this directory's test data.
const fs::path kExamples = fs::path(VELTO_TEST_DATA_DIR) / ".." / ".." / ".." / "examples";

// One window pixel and the colour it must have.
struct Spot {
    const char* what;
    int x, y;
    Rgb colour;
};

constexpr Rgb kBlack{0, 0, 0};  // the clear colour under the letterbox bars
constexpr Rgb kBlue{0x00, 0x00, 0xAA};
constexpr Rgb kGreen{0x00, 0xAA, 0x00};
constexpr Rgb kRed{0xAA, 0x00, 0x00};
constexpr Rgb kLightRed{0xFF, 0x55, 0x55};
constexpr Rgb kYellow{0xFF, 0xFF, 0x55};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

class WindowPicture : public velto::testing::WindowGameOnEachBackend {
  protected:
    StartedProcess start(const fs::path& game) {
        ProcessOptions options = gpu_options();
        options.limit = std::chrono::seconds(60);
        // The audio device a user's run gets, not the suite's dummy one (the clean end with an
        // open sound device is checked by WindowRun).
        options.env.emplace_back("SDL_AUDIODRIVER", "");
        return sandbox.start(game, options);
    }

    // The window's pixels once every spot holds; the last picture taken when they never do.
    Picture picture_showing(XWindowId window, const std::vector<Spot>& spots) {
        return picture_when(window, [&](const Picture& picture) { return shows(picture, spots); });
    }

    static bool shows(const Picture& picture, const std::vector<Spot>& spots) {
        if (picture.width != 640 || picture.height != 480) return false;
        for (const Spot& spot : spots)
            if (picture.at(spot.x, spot.y) != spot.colour) return false;
        return true;
    }
};

VELTO_ON_EACH_PLAYER_BACKEND(WindowPicture);

std::string text(Rgb colour) {
    return "(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " +
           std::to_string(colour.b) + ")";
}

// The shapes example: 320 x 200 shown twice as large in a 640 x 480 window, so the picture
// fills rows 40 to 439 and a screen pixel (x, y) covers window pixels (2x, 40 + 2y) and their
// right and lower neighbours.
TEST_P(WindowPicture, ShapesShowInTheirColoursAndPlacesUprightBetweenBars) {
    const std::vector<Spot> spots = {
        {"top bar", 320, 0, kBlack},
        {"top bar's last row", 5, 39, kBlack},
        {"bottom bar's first row", 5, 440, kBlack},
        {"bottom bar", 639, 479, kBlack},
        {"background's first row", 5, 40, kBlue},
        {"background's last row", 5, 439, kBlue},
        {"red box's top-left pixel", 40, 80, kRed},
        {"left of the red box", 39, 80, kBlue},
        {"above the red box", 40, 79, kBlue},
        {"red box's bottom-right pixel", 199, 199, kRed},
        {"right of the red box", 200, 199, kBlue},
        {"below the red box", 199, 200, kBlue},
        {"green box", 320, 140, kGreen},
        {"green box's left edge", 240, 80, kGreen},
        {"between the boxes", 220, 140, kBlue},
        {"yellow disc's centre", 520, 140, kYellow},
        {"triangle", 200, 340, kLightRed},
        // Upside down, the red box would be here and the triangle at the top.
        {"where a flipped red box would be", 120, 340, kBlue},
        {"where a flipped triangle would be", 200, 140, kBlue},
        {"hollow circle's inside", 480, 320, kBlue},
        {"second dot", 16, 430, kWhite},
        {"second dot's lower right", 17, 431, kWhite},
        {"between dots", 20, 430, kBlue},
        {"last dot", 624, 430, kWhite},
    };
    const StartedProcess game = start(kExamples / "shapes");
    const std::optional<XWindowId> window = window_of(game);
    ASSERT_TRUE(window);
    const Picture picture = picture_showing(*window, spots);
    EXPECT_EQ(x.title(*window), "Shapes");  // SCREEN's title, once the game has drawn
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    for (const Spot& spot : spots) {
        EXPECT_EQ(picture.at(spot.x, spot.y), spot.colour)
            << spot.what << " at " << spot.x << ", " << spot.y << " is "
            << text(picture.at(spot.x, spot.y));
    }
    x.request_close(*window);
    const ProcessRun run = velto::testing::wait_process(game);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0) << run.err;
}

// The tile_scroll example: ships over a tile map scrolled by (37, 6), shown twice as large
// between bars of 40 rows. Every window pixel is compared with the reference picture of its
// 320 x 200 screen, which make_tile_scroll.py composes from the same tiles, map and ships.
TEST_P(WindowPicture, ShipsOverAScrolledTileMapMatchTheReferencePixelByPixel) {
    std::ifstream file(fs::path(VELTO_TEST_DATA_DIR) / "window" / "tile_scroll.png",
                       std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    const auto reference = velto::gfx::sdl_decode_image(bytes);
    ASSERT_TRUE(reference) << reference.error();
    ASSERT_EQ(reference->width, 320u);
    ASSERT_EQ(reference->height, 200u);
    // The window pixel (x, y) as the reference says it must be.
    const auto expected = [&](int x, int y) {
        if (y < 40 || y >= 440) return kBlack;
        const std::size_t i = (std::size_t(y - 40) / 2 * 320 + std::size_t(x) / 2) * 4;
        return Rgb{reference->pixels[i], reference->pixels[i + 1], reference->pixels[i + 2]};
    };
    // Spots that only the whole picture shows: a ship on the map, one on its own layer, and
    // the map's scrolled tiles.
    const std::vector<Spot> spots = {
        {"ship on the map", 2 * 90, 40 + 2 * 104, expected(180, 248)},
        {"ship on its own layer", 2 * 298, 40 + 2 * 180, expected(596, 400)},
        {"a tile", 2 * 5, 40 + 2 * 5, expected(10, 50)}};
    const StartedProcess game = start(kExamples / "tile_scroll");
    const std::optional<XWindowId> window = window_of(game);
    ASSERT_TRUE(window);
    const Picture picture = picture_showing(*window, spots);
    EXPECT_EQ(x.title(*window), "Tile Scroll");
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x_ = 0; x_ < 640; ++x_) {
            if (picture.at(x_, y) == expected(x_, y)) continue;
            if (++wrong <= 10) {
                ADD_FAILURE() << "window pixel " << x_ << ", " << y << " is "
                              << text(picture.at(x_, y)) << ", not " << text(expected(x_, y));
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    x.request_close(*window);
    const ProcessRun run = velto::testing::wait_process(game);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0) << run.err;
}

TEST_P(WindowPicture, ClosingTheWindowEndsALongDelayAtOnce) {
    const fs::path game = sandbox.root() / "games" / "waiting";
    fs::create_directories(game);
    std::ofstream(game / "main.bas") << "SCREEN 320, 200, 2, 2.4, \"Waiting\"\n"
                                        "CLS 2\n"
                                        "DELAY 60000\n"
                                        "PRINT \"after the delay\"\n";
    const StartedProcess started = start(game);
    const std::optional<XWindowId> window = window_of(started);
    ASSERT_TRUE(window);
    // Green on screen: the game has reached its DELAY.
    (void)picture_showing(*window, {{"background", 320, 240, kGreen}});
    const auto closed = Clock::now();
    x.request_close(*window);
    const ProcessRun run = velto::testing::wait_process(started);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.out.find("after the delay"), std::string::npos);
    // Within half a second on a quiet machine; the bound leaves room for a busy one.
    EXPECT_LT(took, std::chrono::seconds(3)) << took.count() << " ms";
    RecordProperty("close_to_exit_ms", std::to_string(took.count()));
}

}  // namespace
