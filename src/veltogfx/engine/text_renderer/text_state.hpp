// TextState: what the engine keeps per layer for text, the cursor (row and column in cells), the
// origin and the text window that prints without coordinates and the line input start from, and
// the font, colours and cursor flag that the text commands record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "veltogfx/engine/text_renderer/text_renderer.hpp"

namespace velto::gfx {

// A rectangle in layer pixels: x1 is the left edge, x2 the right edge for wrapping, y1 the top
// that rows count from.
struct TextWindow {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    bool operator==(const TextWindow&) const = default;
};

struct TextState {
    std::optional<TextWindow> window;
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    std::string font_name{kEga8x8FontName};
    std::uint32_t font_size = 8;
    std::uint32_t foreground = 15;
    std::optional<std::uint32_t> background;
    bool cursor = false;
};

}  // namespace velto::gfx
