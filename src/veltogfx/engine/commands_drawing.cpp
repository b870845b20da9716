// The drawing commands. None of them replies.
#include "veltogfx/engine/command_handlers.hpp"
#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx::command_handlers {

using Reply = std::optional<gfxproto::GfxEvent>;

Reply run(GfxEngine& engine, gfxproto::Pset& pset) {
    engine.set_pixel(pset.x, pset.y, pset.color,
                     pset.layer.value_or(engine.layers().current_layer()));
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::Line& line) {
    draw_line_command(engine, line);
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::Circle& circle) {
    draw_circle_command(engine, circle);
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::Polygon& polygon) {
    draw_polygon_command(engine, polygon);
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::Cls& cls) {
    clear_layer_command(engine, cls);
    return std::nullopt;
}

// Pixels already drawn keep their colour; pixels still batched take the new one.
Reply run(GfxEngine& engine, gfxproto::SetPalette& entry) {
    engine.palette().set(entry.index, pack_rgba(entry.r, entry.g, entry.b, entry.a));
    return std::nullopt;
}

}  // namespace velto::gfx::command_handlers
