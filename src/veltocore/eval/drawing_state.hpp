// Per-context records of text layout and SCENE blocks: one text cursor state per layer, the
// snapshot a SCENE keeps of them, and the record of what a SCENE body created.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

// What one SCENE block set up, undone at its END SCENE. The snapshots of the sprite world and
// the pattern table are kept by the statements that own those components.
struct SceneScope {
    std::string name;
    std::vector<std::string> images;
    std::vector<std::uint16_t> sprites;
    std::vector<std::uint8_t> layers;
    std::vector<std::string> threads;
    std::vector<std::string> timers;
    std::vector<std::string> render_hooks;
    std::vector<std::string> event_handlers;
    std::map<std::uint16_t, std::vector<std::string>> behaviours;
    std::set<std::uint16_t> pattern_sprites;
    std::set<std::uint16_t> shader_sprites;
    std::set<std::uint8_t> shader_layers;
    std::vector<std::uint32_t> palette;
    std::optional<DrawingStateSnapshot> drawing_state;
};

}  // namespace velto::core
