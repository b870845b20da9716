// StartLineInput and CancelLineInput. The host answers the request that started a line when the
// line ends, from the LineInputComplete or LineInputCancelled event.
#include <cstdint>

#include "veltogfx/engine/command_handlers.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/engine/truncation.hpp"
#include "veltogfx/engine/typewriter/text_runs.hpp"

namespace velto::gfx::command_handlers {

namespace {

// Cursor places come from programs: far-off cells saturate instead of overflowing.
std::int32_t cell_place(std::int32_t cell, std::int32_t count, std::int32_t origin) {
    return saturate_i32(std::int64_t{cell} * count + origin);
}

}  // namespace

std::optional<gfxproto::GfxEvent> run(GfxEngine& engine, gfxproto::StartLineInput& command) {
    engine.renderer().enable_text_input();
    const LayerId layer = command.layer.value_or(engine.layers().current_layer());
    // Image slots (100 and up) are drawn into through their image, not made as layers.
    if (layer < 100)
        engine.layers().ensure_layer(engine.renderer(), layer, engine.screen_width(),
                                     engine.screen_height());
    // The line starts at the layer's cursor; the text window is not added.
    const TextState& cursor = engine.text_state(layer);
    const CellSize cell =
        engine.text().cell_size(engine.current_font_name(), engine.current_font_size());
    LineInputPlace place{
        command.x.value_or(cell_place(cell.width, cursor.column, cursor.origin_x)),
        command.y.value_or(cell_place(cell.line_height, cursor.row, cursor.origin_y)),
        layer,
        std::move(command.font_name),
        command.font_size,
        command.fg_color,
        command.bg_color};
    if (command.prompt && !command.prompt->empty()) {
        const TextRunStyle style{place.font_name, place.font_size, place.foreground,
                                 place.background};
        const std::int32_t width =
            draw_text_run(engine, layer, *command.prompt, place.x, place.y, style, false, 0);
        place.x = saturate_i32(std::int64_t{place.x} + width);
    }
    TextTyping& typing = engine.typing();
    typing.line_input().start(std::move(place), std::move(command.cursor_char), typing.now());
    return std::nullopt;
}

std::optional<gfxproto::GfxEvent> run(GfxEngine& engine, gfxproto::CancelLineInput&) {
    engine.renderer().disable_text_input();
    if (engine.typing().line_input().cancel())
        engine.queue_event(gfxproto::event::LineInputCancelled{});
    return std::nullopt;
}

}  // namespace velto::gfx::command_handlers
