// The window and frame commands: CreateWindow, CreateTextWindow, SetWindowTitle, BeginFrame and
// EndFrame.
#include <algorithm>

#include "veltogfx/engine/command_handlers.hpp"
#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx::command_handlers {

using Reply = std::optional<gfxproto::GfxEvent>;

namespace {

// A text cell is 8 x 10 pixels, the cell SCREEN TEXT gives the interpreter, so every row shows.
constexpr std::uint64_t kTextCellWidth = 8;
constexpr std::uint64_t kTextCellHeight = 10;

std::uint32_t saturated(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, ~std::uint32_t{0}));
}

}  // namespace

Reply run(GfxEngine& engine, gfxproto::CreateWindow& window) {
    return engine.create_window(window.width, window.height, window.scale_x, window.scale_y,
                                window.title, window.fullscreen);
}

Reply run(GfxEngine& engine, gfxproto::CreateTextWindow& window) {
    return engine.create_window(saturated(window.columns * kTextCellWidth),
                                saturated(window.rows * kTextCellHeight), window.scale_x,
                                window.scale_y, "VeltoGFX Text Mode", false);
}

Reply run(GfxEngine& engine, gfxproto::SetWindowTitle& title) {
    (void)engine.renderer().set_window_title(title.title);
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::BeginFrame&) {
    engine.begin_frame();
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::EndFrame&) {
    engine.end_frame();
    return std::nullopt;
}

}  // namespace velto::gfx::command_handlers
