// A small game drawn end to end: the game start runs it with the real GfxEngine on the GPU
// renderer, and at its end the screen layer is read back and compared, pixel by pixel at chosen
// points, with what the program drew (shapes and pixels).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../veltogfx/display_required.hpp"
#include "veltocore/start/game_start.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/image_sdl/sdl_image_decoder.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using Rgba = std::array<std::uint8_t, 4>;

// What the screen layer showed when the run let its engine go.
struct Screen {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    gfx::Pixels pixels;
    [[nodiscard]] Rgba at(std::uint32_t x, std::uint32_t y) const {
        const std::size_t i = (std::size_t{y} * width + x) * 4;
        if (i + 3 >= pixels.size()) return {};
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
};

// The real engine, which reads its screen layer back before it goes.
class ReadBackEngine final : public gfx::GraphicsEngine {
  public:
    explicit ReadBackEngine(std::shared_ptr<Screen> screen)
        : engine_(std::make_unique<gfx::GpuRenderer>(), gfx::sdl_decode_image),
          screen_(std::move(screen)) {}
    ~ReadBackEngine() override {
        const auto texture = engine_.layers().front_texture(0);
        if (!texture) return;
        if (auto size = engine_.renderer().texture_info(*texture)) {
            screen_->width = size->width;
            screen_->height = size->height;
        }
        if (auto pixels = engine_.renderer().read_pixels(*texture, std::nullopt))
            screen_->pixels = std::move(*pixels);
    }
    std::vector<gfx::GfxEvent> poll_events() override { return engine_.poll_events(); }
    Outcome handle_command(gfx::GfxCommand command) override {
        return engine_.handle_command(std::move(command));
    }
    void render_frame() override { engine_.render_frame(); }
    [[nodiscard]] std::uint32_t frame_depth() const override { return engine_.frame_depth(); }
    void present() override { engine_.present(); }
    void collect_pixel_reads() override { engine_.collect_pixel_reads(); }
    std::vector<gfx::GfxEvent> take_pending_events() override {
        return engine_.take_pending_events();
    }
    bool confirm_exit_dialog() override { return engine_.confirm_exit_dialog(); }
    std::optional<gfx::LoginCredentials> show_login_dialog() override {
        return engine_.show_login_dialog();
    }
    void profiler_begin_frame() override { engine_.profiler_begin_frame(); }
    void profiler_end_frame() override { engine_.profiler_end_frame(); }
    std::string take_profile_report() override { return engine_.take_profile_report(); }

  private:
    gfx::GfxEngine engine_;
    std::shared_ptr<Screen> screen_;
};

constexpr std::string_view kGame = R"(SCREEN 64, 48
CLS 1
PSET (2, 2), 15
LINE (10, 10)-(20, 15), 4, BF
LINE (0, 30)-(30, 30), 14
CIRCLE (45, 12), 6, 2, 2
POLYGON ((40, 30), (60, 30), (60, 40), (40, 40)), 5, 5
END
)";

TEST(DrawnGame, TheScreenShowsWhatTheProgramDrew) {
    VELTO_REQUIRE_DISPLAY();
    const fs::path folder = fs::temp_directory_path() / "velto_drawn_game";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "main.bas") << kGame;

    auto screen = std::make_shared<Screen>();
    core::PlayerServices services;
    services.create_graphics_engine = [screen]() -> Result<std::unique_ptr<gfx::GraphicsEngine>> {
        return std::unique_ptr<gfx::GraphicsEngine>(std::make_unique<ReadBackEngine>(screen));
    };
    core::GameRunOptions options;
    options.no_splash = true;
    const fs::path previous = fs::current_path();
    EXPECT_EQ(core::run_game(folder.string(), options, services), 0);
    fs::current_path(previous);
    fs::remove_all(folder);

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

}  // namespace
}  // namespace velto
