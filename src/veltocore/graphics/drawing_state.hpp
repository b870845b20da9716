// Per-context records of text layout: one text cursor state per layer and the snapshot a SCENE
// keeps of them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace velto::core {

struct TextWindow {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct LayerTextState {
    std::optional<TextWindow> window;
    std::int32_t cursor_x = 0;
    std::int32_t cursor_y = 0;
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    std::int32_t char_width = 8;
    std::int32_t line_height = 10;
};

using TextStateMap = std::map<std::uint8_t, LayerTextState>;

struct DrawingStateSnapshot {
    TextStateMap text_states;
    std::uint8_t current_layer = 0;
};

}  // namespace velto::core
