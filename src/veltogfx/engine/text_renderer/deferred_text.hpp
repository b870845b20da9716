// A Print made while a frame is open: kept with its resolved colours and drawn at EndFrame in the
// layer's one drawing with the frame's shapes, laid out with the cell of the font current then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "veltogfx/engine/text_renderer/text_state.hpp"
#include "veltogfx/renderer/renderer_types.hpp"

namespace velto::gfx {

class Canvas;

// One glyph of a run: a part of an atlas page (or an emoji's own texture) placed at an offset
// from the run's top-left.
struct GlyphQuad {
    TextureHandle texture;
    SourceRect source;
    float dx = 0;
    float dy = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool emoji = false;
    bool operator==(const GlyphQuad&) const = default;
};

// A run ready to draw: its place, its advance and its quads in the item's quad list.
struct PlacedRun {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::size_t first_quad = 0;
    std::size_t quad_count = 0;
};

struct DeferredText {
    std::string text;
    std::string font_name;
    float font_size = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    TextWindow window;
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    std::uint32_t foreground = 0;  // RGBA
    std::optional<std::uint32_t> background;
    bool word_wrap = false;
    // Filled when the frame's drawings are flushed.
    std::vector<PlacedRun> runs;
    std::vector<GlyphQuad> quads;
};

// Draws the runs placed at the flush: each run's background, then its glyphs.
void draw_placed_text(Canvas& canvas, const DeferredText& item);

}  // namespace velto::gfx
