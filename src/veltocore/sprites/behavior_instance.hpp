// Behaviour definitions and the runtime form of their commands. A BEHAVIOR block is kept as a
// BehaviorDefinition; attaching it to a sprite turns each command into a BehaviorInstance: the
// command, its numbers (drawn once, at attach time) and the state the per-step effects carry
// from tick to tick.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "veltocore/sprites/behavior_params.hpp"
#include "veltocore/sprites/sprite_random.hpp"
#include "veltogfx_protocol/behavior.hpp"

namespace velto::core {

// Parameter values by name, compared exactly.
using BehaviorParamValues = std::map<std::string, double, std::less<>>;

// A stored BEHAVIOR block: included behaviours' commands first, then its own; the declared
// parameters with their defaults.
struct BehaviorDefinition {
    std::vector<gfxproto::BehaviorCmd> commands;
    BehaviorParamValues params;
};

// One command of a behaviour attached to a sprite (or to a mutation's point).
struct BehaviorInstance {
    gfxproto::BehaviorCmd command;
    BehaviorParams params;
    std::uint64_t step_count = 0;  // steps applied so far; a looping tween wraps it to 0
    std::optional<double> seek_first_speed;
    std::optional<gfxproto::PointF64> seek_target;
    bool seeking = false;
    std::optional<gfxproto::PointF64> path_origin;  // relative Path: position at the first step
    std::uint64_t segment_index = 0;
    double segment_progress = 0;
    std::int32_t direction = 1;  // Path: +1 forwards, -1 back (ping-pong)
    bool path_done = false;
    std::optional<std::uint64_t> orbit_start_step;
    double angle = 0;  // Orbit: start angle in radians; Oscillate: phase in radians
    double shake_offset_x = 0, shake_offset_y = 0;
    std::uint64_t frame_index = 0;
    std::vector<std::int32_t> event_frames;
    std::optional<std::int32_t> last_frame;
    bool cycle_done = false;
    bool finished = false;
    bool blink_on = true;
};

// The number a value stands for, drawn now. A parameter reference gives its default.
[[nodiscard]] double draw_variant_value(const gfxproto::VariantValue& value, SpriteRandom& random);

// A parameter reference becomes the fixed value of its name in `params` (its default when the
// name is not there); any other value comes back unchanged.
[[nodiscard]] gfxproto::VariantValue resolve_param_ref(const gfxproto::VariantValue& value,
                                                       const BehaviorParamValues& params);
// Every number-valued field of the command through resolve_param_ref.
void resolve_param_refs(gfxproto::BehaviorCmd& command, const BehaviorParamValues& params);

// The instance of a command: its kind's numbers drawn in the kind's order, defaults where the
// command leaves an operand out, and the initial state.
[[nodiscard]] BehaviorInstance instantiate_behavior(gfxproto::BehaviorCmd command,
                                                    SpriteRandom& random);

}  // namespace velto::core
