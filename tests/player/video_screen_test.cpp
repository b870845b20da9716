// A video reaches the screen: a game plays a solid red clip (made with ffmpeg when the test runs)
// on the screen layer with the real GfxEngine on the GPU renderer and the FFmpeg video service,
// and at the run's end the layer is read back: the clip, scaled to the screen, covers the blue
// the game cleared it to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../veltocore/video/media_clips.hpp"
#include "../veltogfx/display_required.hpp"
#include "read_back_engine.hpp"
#include "veltocore/start/game_start.hpp"
#include "veltocore/video/video_service.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using testing::read_back_services;
using testing::Rgba;
using testing::Screen;

// How far a decoded colour may lie from the clip's own (4:2:0 chroma and the codec's rounding).
constexpr int kCodecTolerance = 24;

bool near(Rgba seen, Rgba expected) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::abs(int{seen[i]} - int{expected[i]}) > kCodecTolerance) return false;
    }
    return seen[3] == expected[3];
}

std::string text(Rgba colour) {
    return std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," +
           std::to_string(colour[2]) + "," + std::to_string(colour[3]);
}

TEST(VideoScreen, AClipPlayedOnTheScreenLayerShowsOnIt) {
    VELTO_REQUIRE_DISPLAY();
    const fs::path folder =
        fs::temp_directory_path() / ("velto_video_screen_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    using namespace velto::core::testing;
    ASSERT_TRUE(write_clip(folder / "clip.mp4", solid("red", 32, 32, 20, 0.5) + kMp4Video))
        << "ffmpeg could not make the clip";
    // WAITVIDEO returns once the last frame was sent, and the host loop serves what the game sent
    // before it ended: no time is waited for here.
    std::ofstream(folder / "main.bas") << "SCREEN 64, 48\n"
                                          "CLS 1\n"
                                          "LOADVIDEO \"clip.mp4\", \"clip\"\n"
                                          "PLAYVIDEO \"clip\", 0\n"
                                          "WAITVIDEO \"clip\"\n"
                                          "END\n";

    auto screen = std::make_shared<Screen>();
    core::PlayerServices services = read_back_services(screen);
    services.run_video_service = core::run_video_service;
    core::GameRunOptions options;
    options.no_splash = true;
    const fs::path previous = fs::current_path();
    EXPECT_EQ(core::run_game(folder.string(), options, services), 0);
    fs::current_path(previous);
    fs::remove_all(folder);

    ASSERT_EQ(screen->width, 64u);
    ASSERT_EQ(screen->height, 48u);
    const Rgba red{255, 0, 0, 255};
    for (std::uint32_t y = 0; y < 48; y += 47 / 3) {
        for (std::uint32_t x = 0; x < 64; x += 63 / 3) {
            const Rgba seen = screen->at(x, y);
            EXPECT_TRUE(near(seen, red)) << x << "," << y << ": " << text(seen);
        }
    }
}

}  // namespace
}  // namespace velto
