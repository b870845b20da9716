// The shapes of the drawing commands (Line, Circle, Polygon) as the engine draws them: the
// transparent parts erase pixels through the engine's replacing pixel writes, the rest is drawn
// through the renderer's canvas at once or, while a frame is open, queued as a deferred drawing
// that EndFrame draws layer by layer.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "veltogfx/engine/rasterise.hpp"
#include "veltogfx/engine/text_renderer/deferred_text.hpp"
#include "veltogfx/renderer/renderer_types.hpp"
#include "veltogfx_protocol/gfx_command.hpp"

namespace velto::gfx {

class GfxEngine;
class Canvas;

// Colours here are already looked up (RGBA, red in the low byte); a later SetPalette leaves them.
struct DeferredLine {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::uint32_t outline = 0;  // 0 when no outline is drawn
    std::optional<std::uint32_t> fill;
    bool is_box = false;
};
struct DeferredCircle {
    std::int32_t x = 0, y = 0, radius = 0;
    std::uint32_t outline = 0;
    std::optional<std::uint32_t> fill;
};
struct DeferredPolygon {
    std::vector<Point> points;
    std::vector<Edge> edges;
    std::uint32_t outline = 0;
    std::optional<std::uint32_t> fill;
};

struct DeferredDraw {
    std::variant<DeferredLine, DeferredCircle, DeferredPolygon, DeferredText> shape;
    std::uint8_t layer = 0;
};

void draw_line_command(GfxEngine& engine, const gfxproto::Line& line);
void draw_circle_command(GfxEngine& engine, const gfxproto::Circle& circle);
void draw_polygon_command(GfxEngine& engine, const gfxproto::Polygon& polygon);
void clear_layer_command(GfxEngine& engine, const gfxproto::Cls& cls);

// Draws one shape onto a canvas whose target is `area`; the canvas clips what it draws.
void draw_deferred(Canvas& canvas, const DeferredDraw& item, const ClipArea& area);

}  // namespace velto::gfx
