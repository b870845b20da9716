// The window and frame commands: CreateWindow, CreateTextWindow, SetWindowTitle, BeginFrame and
// EndFrame.
#include "veltogfx/engine/command_handlers.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/engine/request_replies.hpp"

namespace velto::gfx::command_handlers {

using Reply = std::optional<gfxproto::GfxEvent>;

// The reply is whatever the engine's create_window returns, as for CreateTextWindow.
Reply run(GfxEngine& engine, gfxproto::CreateWindow& window) {
    return engine.create_window(window.width, window.height, window.scale_x, window.scale_y,
                                window.title, window.fullscreen);
}

// Converts columns and rows to a pixel size, then opens an ordinary window with a fixed title, not
// fullscreen.
Reply run(GfxEngine& engine, gfxproto::CreateTextWindow& window) {
    const Size size = replies::text_window_size(window.columns, window.rows);
    return engine.create_window(size.width, size.height, window.scale_x, window.scale_y,
                                "VeltoGFX Text Mode", false);
}

// The renderer's result is dropped, so a title that could not be set is not reported.
Reply run(GfxEngine& engine, gfxproto::SetWindowTitle& title) {
    (void)engine.renderer().set_window_title(title.title);
    return std::nullopt;
}

// Changes how PrintAt draws: inside a frame it no longer batches its text.
Reply run(GfxEngine& engine, gfxproto::BeginFrame&) {
    engine.begin_frame();
    return std::nullopt;
}

// Closes what BeginFrame opened, so the two should come in pairs.
Reply run(GfxEngine& engine, gfxproto::EndFrame&) {
    engine.end_frame();
    return std::nullopt;
}

}  // namespace velto::gfx::command_handlers
