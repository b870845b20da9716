// The real graphics engine on the GPU renderer, which reads its screen layer back as it goes:
// in-process game runs compare what the screen showed at their end with what they drew.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "veltocore/start/player_services.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/image_sdl/sdl_image_decoder.hpp"

namespace velto::testing {

using Rgba = std::array<std::uint8_t, 4>;

// What the screen layer showed when the run let its engine go.
struct Screen {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    gfx::Pixels pixels;
    [[nodiscard]] Rgba at(std::uint32_t x, std::uint32_t y) const {
        const std::size_t i = (std::size_t{y} * width + x) * 4;
        // The test is on the last of the four bytes, so a pixel outside the buffer, or a Screen
        // that was never filled, gives four zeros. In a screen 4 wide, (1, 2) starts at byte (2 *
        // 4 + 1) * 4 = 36. Only the buffer's end is checked, so x must stay below width: x = 4 in
        // row 0 gives the first pixel of row 1.
        if (i + 3 >= pixels.size()) return {};
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
};

class ReadBackEngine final : public gfx::GraphicsEngine {
  public:
    explicit ReadBackEngine(std::shared_ptr<Screen> screen)
        : engine_(std::make_unique<gfx::GpuRenderer>(), gfx::sdl_decode_image),
          screen_(std::move(screen)) {}
    // The read happens in the destructor because the run owns the engine and the caller never
    // holds it. The body runs before the members are destroyed, so engine_ and its renderer can
    // still be asked. Without a front texture for layer 0 the Screen is left as it was, 0x0 and
    // empty at first.
    ~ReadBackEngine() override {
        const auto texture = engine_.layers().front_texture(0);
        if (!texture) return;
        if (auto size = engine_.renderer().texture_info(*texture)) {
            screen_->width = size->width;
            screen_->height = size->height;
        }
        // Size and pixels are fetched separately, and either may be absent; the other is still
        // stored.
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
    // Shared with the caller, so that it outlives this engine, whose destructor fills it.
    std::shared_ptr<Screen> screen_;
};

// Services that run the game on a ReadBackEngine writing into `screen`.
inline core::PlayerServices read_back_services(std::shared_ptr<Screen> screen) {
    core::PlayerServices services;
    // The factory keeps its own share of the Screen and gives one to each engine it makes. The
    // caller should look at the Screen only after the engine is gone.
    services.create_graphics_engine =
        [screen = std::move(screen)]() -> Result<std::unique_ptr<gfx::GraphicsEngine>> {
        return std::unique_ptr<gfx::GraphicsEngine>(std::make_unique<ReadBackEngine>(screen));
    };
    return services;
}

}  // namespace velto::testing
