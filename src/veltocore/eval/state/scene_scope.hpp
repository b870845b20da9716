// SceneScope: what one SCENE block set up, noted by the statements that create or register
// things while the block runs (the track_scene_* operations of the Interpreter) and undone at
// its END SCENE, with the snapshots that END SCENE puts back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "veltocore/graphics/drawing_state.hpp"
#include "veltocore/graphics/palette.hpp"
#include "veltocore/sprites/pattern_runtime.hpp"
#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {

struct SceneScope {
    std::string name;
    std::vector<std::string> images;
    std::vector<std::uint16_t> sprites;
    std::vector<std::uint8_t> layers;
    std::vector<std::string> threads;
    std::vector<std::string> timers;
    std::vector<std::string> render_hooks;
    std::vector<std::string> event_handlers;
    std::optional<SpriteWorld::Snapshot> sprite_world;
    std::map<std::uint16_t, std::vector<std::string>> behaviours;
    std::set<std::uint16_t> pattern_sprites;
    std::set<std::uint16_t> shader_sprites;
    std::set<std::uint8_t> shader_layers;
    PaletteColors palette{};
    std::optional<PatternRuntime::Snapshot> patterns;
    std::optional<DrawingStateSnapshot> drawing_state;
};

}  // namespace velto::core
