// The graphics bus: the interpreter's side of the graphics channel, shared by every context,
// with the tables that builtins read (images, maps, scroll offsets, mutation points), the frame
// depth and the palette. A stand-in until the graphics statements land: it has only the
// operations the interpreter core uses, each marked "waiting for ..."; the real bus replaces it
// here and the statement handlers stay as they are.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"
#include "veltocore/files/file_access.hpp"
#include "veltocore/graphics/bus_tables.hpp"
#include "veltocore/graphics/palette.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core {

using GraphicsChannelHandle = std::shared_ptr<gfxproto::GfxMessageChannel>;

struct CompiledShader {
    std::string wgsl;
};

// The tables it keeps for builtins (images, maps, scroll offsets, mutation points) are real.
class GraphicsBus : public GraphicsBusTables {
  public:
    // Without a channel no engine is attached: plain sends are dropped and blocking requests
    // fail.
    GraphicsBus(GraphicsChannelHandle channel, std::shared_ptr<FileAccess> files)
        : channel_(std::move(channel)), files_(std::move(files)) {}

    Status send(gfxproto::GfxCommand command);
    Result<gfxproto::GfxEvent> send_and_wait(gfxproto::GfxCommand command);

    // The 640 x 480 screen of a program without SCREEN, unless a screen exists.
    Status init_default_screen();
    [[nodiscard]] bool is_screen_initialized() const { return screen_.load(); }
    void mark_screen_initialized() { screen_.store(true); }

    Result<CompiledShader> compile_shader_block(std::string_view name) {
        return CompiledShader{"// " + std::string(name)};
    }
    Status create_shader(std::string_view, const CompiledShader&) { return ok_status(); }
    // Takes the shader off when `shader` is none.
    Status set_sprite_shader(std::uint16_t id, std::optional<std::string> shader);
    Status set_layer_shader(std::uint8_t id, std::optional<std::string> shader);

    [[nodiscard]] bool in_frame() const { return frame_depth_.load() > 0; }
    Status begin_frame();
    Status end_frame();
    [[nodiscard]] int frame_depth() const { return frame_depth_.load(); }

    [[nodiscard]] Palette& palette() noexcept { return palette_; }

  private:
    // A blocking request whose answer only says whether it worked; fine without an engine.
    Status request(gfxproto::GfxCommand command);

    GraphicsChannelHandle channel_;
    std::shared_ptr<FileAccess> files_;
    std::atomic<bool> screen_{false};
    std::mutex frame_mutex_;
    std::atomic<int> frame_depth_{0};
    Palette palette_;
};

}  // namespace velto::core
