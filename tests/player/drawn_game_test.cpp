// A small game drawn end to end: the game start runs it with the real GfxEngine on the GPU
// renderer, and at its end the screen layer is read back and compared, pixel by pixel at chosen
// points, with what the program drew (shapes and pixels).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../veltogfx/display_required.hpp"
#include "read_back_engine.hpp"
#include "veltocore/start/game_start.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using testing::read_back_services;
using testing::Rgba;
using testing::Screen;

constexpr std::string_view kGame = R"(SCREEN 64, 48
CLS 1
PSET (2, 2), 15
LINE (10, 10)-(20, 15), 4, BF
LINE (0, 30)-(30, 30), 14
CIRCLE (45, 12), 6, 2, 2
POLYGON ((40, 30), (60, 30), (60, 40), (40, 40)), 5, 5
END
)";

// Runs `program` to its end and returns what its screen layer showed then.
std::shared_ptr<Screen> run_drawn(std::string_view program) {
    // One folder per process: the same test runs at once on the other engine variant.
    const fs::path folder =
        fs::temp_directory_path() / ("velto_drawn_game_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "main.bas") << program;

    auto screen = std::make_shared<Screen>();
    const core::PlayerServices services = read_back_services(screen);
    core::GameRunOptions options;
    options.no_splash = true;
    const fs::path previous = fs::current_path();
    EXPECT_EQ(core::run_game(folder.string(), options, services), 0);
    fs::current_path(previous);
    fs::remove_all(folder);
    return screen;
}

TEST(DrawnGame, TheScreenShowsWhatTheProgramDrew) {
    VELTO_REQUIRE_DISPLAY();
    const std::shared_ptr<Screen> screen = run_drawn(kGame);
    ASSERT_EQ(screen->width, 64u);
    ASSERT_EQ(screen->height, 48u);
    struct Point {
        std::uint32_t x, y;
        Rgba expected;
    };
    const Rgba blue{0, 0, 170, 255}, white{255, 255, 255, 255}, red{170, 0, 0, 255},
        yellow{255, 255, 85, 255}, green{0, 170, 0, 255}, magenta{170, 0, 170, 255};
    for (const Point& p : std::vector<Point>{{0, 0, blue},
                                             {2, 2, white},
                                             {3, 2, blue},
                                             {10, 10, red},
                                             {20, 15, red},
                                             {15, 12, red},
                                             {21, 12, blue},
                                             {0, 30, yellow},
                                             {30, 30, yellow},
                                             {31, 30, blue},
                                             {45, 12, green},
                                             {51, 12, green},
                                             {45, 6, green},
                                             {52, 12, blue},
                                             {50, 35, magenta},
                                             {39, 35, blue}}) {
        EXPECT_EQ(screen->at(p.x, p.y), p.expected) << p.x << "," << p.y;
    }
}

// Pixels set inside a frame are written into the layer when it ends, right after the frame's
// first drawing (the layer's own start-of-frame copy, a clear, shapes) used the GPU: they show
// whatever came before them.
TEST(DrawnGame, PixelsSetInAFrameShowWhateverWasDrawnBefore) {
    VELTO_REQUIRE_DISPLAY();
    struct Case {
        const char* what;
        const char* shapes;
        Rgba background;
    };
    const Rgba none{0, 0, 0, 0}, blue{0, 0, 170, 255};
    for (const Case& c : std::vector<Case>{
             {"nothing", "", none},
             {"a clear", "CLS 1\n", blue},
             {"one circle", "CIRCLE (40, 20), 6, 14\n", none},
             {"a clear and a circle", "CLS 1\nCIRCLE (40, 20), 6, 14\n", blue},
             {"two circles", "CIRCLE (40, 20), 6, 14\nCIRCLE (40, 20), 3, 12\n", none},
             {"a clear and two boxes",
              "CLS 1\nLINE (30, 30)-(40, 40), 4, BF\nLINE (50, 30)-(60, 40), 2, BF\n", blue},
         }) {
        SCOPED_TRACE(c.what);
        const std::string program = std::string("SCREEN 64, 48\nBEGIN FRAME\n") + c.shapes +
                                    "PSET (5, 5), 15\nPSET (6, 5), 10\nEND FRAME\nEND\n";
        const std::shared_ptr<Screen> screen = run_drawn(program);
        ASSERT_EQ(screen->width, 64u);
        EXPECT_EQ(screen->at(5, 5), (Rgba{255, 255, 255, 255}));
        EXPECT_EQ(screen->at(6, 5), (Rgba{85, 255, 85, 255}));
        EXPECT_EQ(screen->at(7, 5), c.background) << "beside the pixels";
    }
}

}  // namespace
}  // namespace velto
