// The per-step effect of each behaviour kind: one attached instance acting on its sprite for one
// tick. Quantities are per tick (pixels per tick, durations in ticks). The behaviour step calls
// this once per instance, in attach order; the caller counts the instance's step afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "veltocore/sprites/behavior_instance.hpp"
#include "veltocore/sprites/sprite_random.hpp"
#include "veltocore/sprites/sprite_record.hpp"

namespace velto::core {

// The world positions of every sprite as a step found them before anything moved, by id. Follow
// reads its target here and Orbit its centre sprite. Filled in increasing id order.
class SpritePositions {
  public:
    void clear();
    void reserve(std::size_t count);
    // Ids must come in increasing order.
    void add(std::uint16_t id, double x, double y);
    [[nodiscard]] std::optional<std::pair<double, double>> find(std::uint16_t id) const;

  private:
    std::vector<std::uint16_t> ids_;
    std::vector<std::pair<double, double>> positions_;
};

// The value held to [-limit, limit]. A limit that is negative or not a number limits nothing.
[[nodiscard]] double limited(double value, const std::optional<double>& limit);

// Applies the instance to the sprite for one tick. `name` is the name the behaviour is attached
// under (a Shader remembers its shaders by it); Shake draws from `random`. Gives the frame an
// Animate has just shown when that frame is one of its event frames.
std::optional<std::uint32_t> apply_behavior_step(SpriteRecord& sprite, BehaviorInstance& instance,
                                                 const SpritePositions& positions,
                                                 std::string_view name, SpriteRandom& random);

}  // namespace velto::core
