// The runs of text that the typewriter and the line input draw: colours as the palette indices
// their commands carry, resolved when the run is drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "veltogfx/engine/layer_manager.hpp"

namespace velto::gfx {

class GfxEngine;

struct TextRunStyle {
    std::string_view font_name;
    float font_size = 8.0f;
    std::int32_t foreground = 15;
    std::optional<std::int32_t> background;
};

// Draws `text` with its top-left at (x, y) on the layer and returns its advance width. With
// `erase` a strip of the line height and at least `min_width` by `min_height` is wiped first, so
// that a line redrawn shorter leaves nothing of its longer past.
std::int32_t draw_text_run(GfxEngine& engine, LayerId layer, std::string_view text, std::int32_t x,
                           std::int32_t y, const TextRunStyle& style, bool erase,
                           std::int32_t min_width,
                           std::optional<TextureHandle> ground = std::nullopt,
                           std::uint32_t min_height = 0);

// What `draw_text_run` covers for the text, without drawing: its advance width, and how far
// below its top its glyphs reach.
struct TextRunExtent {
    std::int32_t width = 0;
    std::uint32_t height = 0;
};
[[nodiscard]] TextRunExtent text_run_extent(GfxEngine& engine, std::string_view text,
                                            std::string_view font_name, float font_size);
[[nodiscard]] inline std::int32_t text_run_width(GfxEngine& engine, std::string_view text,
                                                 std::string_view font_name, float font_size) {
    return text_run_extent(engine, text, font_name, font_size).width;
}

}  // namespace velto::gfx
