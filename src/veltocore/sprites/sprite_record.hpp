// The records of the sprite world: one sprite's state as the interpreter keeps it, the change
// of a sprite that the engine is told about, the box a sprite takes on screen, the boundaries
// and contacts that collisions work with, and the registered mutations.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "veltocore/sprites/behavior_instance.hpp"
#include "veltocore/value/value.hpp"
#include "veltogfx_protocol/gfx_records.hpp"

namespace velto::core {

// One sprite. Positions and sizes are screen pixels, velocities pixels per tick. `x`, `y` are
// relative to the parent when there is one, else world positions.
// Hash of names looked up by a view of the name, without copying it.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
        return std::hash<std::string_view>{}(name);
    }
};

// A shader parameter value on its way to the engine: shader, parameter, value.
struct ShaderParamEntry {
    std::string shader;
    std::string param;
    float value = 0;
    bool operator==(const ShaderParamEntry&) const = default;
};

struct SpriteRecord {
    std::string image;  // upper-case image name; empty for a sprite enabled without one
    std::string tag;
    std::optional<std::uint32_t> frame;
    double x = 0, y = 0;
    double base_x = 0, base_y = 0;  // reference point of the offset behaviours
    double width = 0, height = 0;   // frame size when placed; 0 for an unregistered image
    double vx = 0, vy = 0;          // effective velocity
    double step_vx = 0, step_vy = 0;
    double inertia_vx = 0, inertia_vy = 0;
    double alpha = 1.0;
    double scale_x = 1.0, scale_y = 1.0;
    double rotation = 0;
    double rotate_origin_x = 0, rotate_origin_y = 0;
    double origin_x = 0, origin_y = 0;          // anchor as fractions of the drawn size
    std::optional<std::array<double, 4>> bbox;  // collision box as fractions x1, y1, x2, y2
    std::optional<double> max_vx, max_vy;
    std::optional<double> max_ax, max_ay;
    // Bounce factors (x, y) of the last attached Bounce behaviour.
    std::optional<std::pair<double, double>> restitution;
    std::optional<std::uint16_t> parent;
    std::optional<std::uint8_t> owner;  // multiplayer slot
    bool flip_x = false, flip_y = false;
    bool visible = false;
    bool solid = false;
    std::vector<std::string> solid_with;  // tags this sprite is solid against
    std::uint8_t layer = 0;
    bool sync = false;          // multiplayer sync flag
    bool sync_pending = false;  // sync switched on since
    std::optional<Value> meta;  // the whole meta value
    std::unordered_map<std::string, Value, NameHash, std::equal_to<>> meta_map;  // keyed meta
    std::vector<std::string> behavior_names;  // attached behaviours, in attach order
    // The attached behaviours by exact name, in attach order: the names of `behavior_names`.
    AttachedBehaviors behaviors;
    // Oscillate phases of the last detached behaviour, for the next attach to go on from.
    std::optional<std::vector<double>> saved_phases;
    std::set<std::string, std::less<>> shaders;
    // Per attached behaviour, the shaders that behaviour put on the sprite.
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> behavior_shaders;
    // Shader work waiting for the next state change.
    std::vector<ShaderParamEntry> pending_shader_params;
    std::vector<ShaderParamEntry> pending_shader_attachments;
    std::vector<std::string> pending_shader_detachments;
};

// What changed on one sprite beyond a statement's own commands: one entry of the engine's
// SpriteStateUpdate, and the shader work that goes with it (sent as attachments, then parameter
// updates, then detachments).
struct SpriteStateChange {
    gfxproto::SpriteState entry;
    std::vector<ShaderParamEntry> pending_shader_params;
    std::vector<ShaderParamEntry> pending_shader_attachments;
    std::vector<std::string> pending_shader_detachments;
};

// A frame of an ANIMATE's event list that a step showed on a sprite.
struct FrameEvent {
    std::string image;  // the ANIMATE's image name
    std::uint32_t frame = 0;
    std::uint16_t sprite_id = 0;
};

// What one behaviour step hands to the tick: the state of every sprite it stepped (at world
// positions), the particles that expired and left the table, and the frame events raised.
struct BehaviorStepResult {
    std::vector<SpriteStateChange> state_changes;
    std::vector<std::uint16_t> expired;
    std::vector<FrameEvent> frame_events;
};

// The box a sprite takes on screen (anchor and parent chain included).
struct SpriteBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool visible = false;
};

enum class SlopeDirection : std::uint8_t { NE, NW, SE, SW };

// An area sprites collide with (BOUNDARY ADD); the corners may come in any order.
struct Boundary {
    std::string name;
    std::optional<std::uint32_t> layer;  // none: every layer
    double x1 = 0, y1 = 0;
    double x2 = 0, y2 = 0;
    bool solid = false;
    bool enclosure = false;
    std::optional<SlopeDirection> slope;
};

// A side of a boundary that a solid sprite met during the last step.
struct BoundaryContact {
    std::uint16_t sprite_id = 0;
    std::string boundary;
    std::string side;  // LEFT, RIGHT, TOP, BOTTOM or SLOPE
};

// One collision that FOR COLLISIONS walks: two overlapping sprites (boundary and side empty), or
// a sprite against a boundary (other -1).
struct CollisionRecord {
    std::uint16_t sprite = 0;
    std::int32_t other = -1;
    std::string boundary;
    std::string side;
};

// What a sprite rests against: the thing's name and the sprite's position flush against it.
struct TouchResult {
    std::string name;
    double x = 0;
    double y = 0;
};

// One point of a registered mutation, stepped by its behaviour like a sprite of its own.
struct MutationPoint {
    std::vector<BehaviorInstance> behaviors;
    double x = 0, y = 0;
    double base_x = 0, base_y = 0;
};

// A mutation registered with a behaviour (SET MUTATION). Its points are stepped while
// `behavior_marker` is present; only its presence counts.
struct MutationEntry {
    std::vector<MutationPoint> points;
    std::optional<std::vector<BehaviorInstance>> behavior_marker;
};

}  // namespace velto::core
