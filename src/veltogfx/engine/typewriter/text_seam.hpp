// What the typewriter and the line input ask of the engine's text drawing: a run of text drawn
// at a place on a layer, text widths, the character cell and the layer's text cursor. One narrow
// seam, so that the text windows and printing can take it over in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "veltogfx/engine/layer_manager.hpp"

namespace velto::gfx {

class GfxEngine;

// Font and colours of a run; colours are palette indices, resolved when the run is drawn.
struct TextRunStyle {
    std::string_view font_name;
    float font_size = 8.0f;
    std::int32_t foreground = 15;
    std::optional<std::int32_t> background;
};

// Draws `text` with its top-left at (x, y) on the layer and returns its advance width. With
// `erase` a strip of the line height and at least `min_width` is wiped first, so that a line
// redrawn shorter leaves nothing of its longer past.
std::int32_t draw_text_run(GfxEngine& engine, LayerId layer, std::string_view text, std::int32_t x,
                           std::int32_t y, const TextRunStyle& style, bool erase,
                           std::int32_t min_width);

// The advance width `draw_text_run` gives for the text, without drawing.
[[nodiscard]] std::int32_t text_run_width(GfxEngine& engine, std::string_view text,
                                          std::string_view font_name, float font_size);

// The width the font's metrics give a word, for deciding where a line wraps.
[[nodiscard]] std::int32_t measure_text_width(GfxEngine& engine, std::string_view text,
                                              std::string_view font_name, float font_size,
                                              float width_factor);

struct CharacterCell {
    std::int32_t width = 0;
    std::int32_t line_height = 0;
};

// The cell of the engine's current font, which text cursors count in.
[[nodiscard]] CharacterCell character_cell(const GfxEngine& engine);

// A layer's text cursor: row and column in cells, and the origin added to its window.
struct TextCursorPlace {
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
};

[[nodiscard]] TextCursorPlace text_cursor(GfxEngine& engine, LayerId layer);
void move_text_cursor(GfxEngine& engine, LayerId layer, std::int32_t row, std::int32_t column);

}  // namespace velto::gfx
