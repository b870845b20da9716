// The null graphics engine: an engine with no screen, for headless runs and CI. It accepts every
// command and draws nothing; it answers a window request with the size asked for, a line input
// with an empty line (it has no keyboard), and every other request with Ack. Its window never
// closes and gives no input.
#pragma once

#include <memory>

#include "veltogfx/graphics_engine.hpp"

namespace velto::gfx {

class NullGraphicsEngine final : public GraphicsEngine {
  public:
    std::vector<GfxEvent> poll_events() override;
    Outcome handle_command(GfxCommand command) override;
    void render_frame() override {}
    [[nodiscard]] std::uint32_t frame_depth() const override { return frame_depth_; }
    void present() override {}
    void collect_pixel_reads() override {}
    std::vector<GfxEvent> take_pending_events() override { return {}; }
    // Nobody is there to decline: an Escape that asks ends the run.
    bool confirm_exit_dialog() override { return true; }
    std::optional<LoginCredentials> show_login_dialog() override { return std::nullopt; }
    void profiler_begin_frame() override {}
    void profiler_end_frame() override {}
    std::string take_profile_report() override { return {}; }

  private:
    std::uint32_t frame_depth_ = 0;
    std::vector<GfxEvent> input_;  // the line-input answers, given at the next poll
};

[[nodiscard]] std::unique_ptr<GraphicsEngine> make_null_graphics_engine();

}  // namespace velto::gfx
