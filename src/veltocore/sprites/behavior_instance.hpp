// Behaviour definitions and the runtime form of their commands. A BEHAVIOR block is kept as a
// BehaviorDefinition; attaching it to a sprite turns each command into a BehaviorInstance: the
// command, its numbers (drawn once, at attach time) and the state the per-step effects carry
// from tick to tick.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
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

// The behaviours attached to one sprite by exact name, each with one instance per command of its
// definition. Kept in attach order, so that the behaviour step walks them without looking a name
// up; a sprite carries a handful at most, so finding one by name is a short scan.
class AttachedBehaviors {
  public:
    using Entry = std::pair<std::string, std::vector<BehaviorInstance>>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    [[nodiscard]] iterator begin() { return entries_.begin(); }
    [[nodiscard]] iterator end() { return entries_.end(); }
    [[nodiscard]] const_iterator begin() const { return entries_.begin(); }
    [[nodiscard]] const_iterator end() const { return entries_.end(); }
    [[nodiscard]] bool empty() const { return entries_.empty(); }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }

    [[nodiscard]] iterator find(std::string_view name) {
        iterator at = entries_.begin();
        while (at != entries_.end() && at->first != name) ++at;
        return at;
    }
    [[nodiscard]] const_iterator find(std::string_view name) const {
        return const_cast<AttachedBehaviors&>(*this).find(name);
    }
    [[nodiscard]] bool contains(std::string_view name) const { return find(name) != end(); }
    // Throws std::out_of_range for a name that is not attached, as a map's at() does.
    [[nodiscard]] std::vector<BehaviorInstance>& at(std::string_view name) {
        const iterator found = find(name);
        if (found == end()) throw std::out_of_range("behaviour not attached");
        return found->second;
    }
    [[nodiscard]] const std::vector<BehaviorInstance>& at(std::string_view name) const {
        return const_cast<AttachedBehaviors&>(*this).at(name);
    }
    // Appends the behaviour unless the name is attached already.
    std::pair<iterator, bool> emplace(std::string name, std::vector<BehaviorInstance> instances) {
        if (const iterator found = find(name); found != end()) return {found, false};
        entries_.emplace_back(std::move(name), std::move(instances));
        return {std::prev(entries_.end()), true};
    }
    iterator erase(const_iterator at) { return entries_.erase(at); }
    void clear() { entries_.clear(); }

  private:
    std::vector<Entry> entries_;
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
