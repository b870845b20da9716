// The collision phases of the behaviour step for one sprite, run under the step's locks: solid
// sprites against solid boundaries (with the solid children that move with them), the bounce or
// stop that follows, and sprites against the tagged sprites they are solid with.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "veltocore/sprites/collision_geometry.hpp"
#include "veltocore/sprites/sprite_record.hpp"
#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {

// A side of a boundary that the boundary phase met.
struct BoundaryHit {
    const Boundary* boundary;
    Side side;
};

// A solid child moving with its parent: its position relative to the parent, its size, its layer.
struct FollowerBox {
    double x, y, width, height;
    std::uint8_t layer;
};

// A solid boundary with its area and layer, worked out once per step.
struct SolidBoundary {
    const Boundary* boundary;
    Area area;
    bool every_layer;
    std::uint8_t layer;
    [[nodiscard]] bool holds(std::uint8_t sprite_layer) const {
        return every_layer || layer == sprite_layer;
    }
};
// The solid boundaries of the list, in list order.
[[nodiscard]] std::vector<SolidBoundary> solid_boundaries(std::span<const Boundary> boundaries);

// A visible, tagged sprite as the tick found it before anything moved.
struct TaggedBox {
    std::uint16_t id;
    std::string_view tag;
    Box box;
};
// The first visible, tagged sprite from `at` on, with its sprite box; `at` moves past it. None
// when the table ends first.
[[nodiscard]] std::optional<TaggedBox> next_visible_sprite_box(SpriteTable::const_iterator& at,
                                                               SpriteTable::const_iterator end,
                                                               const ImageSizes& sizes);

// The moving box of one solid sprite against every solid boundary of its layer, in list order,
// each correction starting from the last. Gives the corrected corner and appends the sides met.
[[nodiscard]] Corner boundary_phase(const Box& box, Corner previous_corner, std::uint8_t layer,
                                    std::span<const SolidBoundary> solids,
                                    std::vector<BoundaryHit>& hits);

// Holds the sprite back where one of its followers would run into a boundary. `corner` is the
// sprite's box after the boundary phase; `previous` its position before this tick; `moved` its
// box's motion before collisions. Gives the sprite's box corner.
[[nodiscard]] Corner follower_phase(Corner corner, const Box& box, Corner previous, Corner moved,
                                    std::span<const FollowerBox> followers,
                                    std::span<const SolidBoundary> solids);

// After the position is written: a slope shifts the reference point, then the sprite bounces
// (with restitution) or loses the carried velocity the correction went against, and the
// effective velocity is recomputed without the limits. `before` is the position the boundary
// phase started from; `boundaries` is the whole list, where a slope's bounce finds it by name.
void boundary_response(SpriteRecord& sprite, Corner before, std::span<const BoundaryHit> hits,
                       std::span<const Boundary> boundaries);

// Keeps the sprite out of the boxes whose tags its solid_with list names. `previous` is its
// position before this tick, `frame` the frame size its box was built with.
void sprite_against_sprites(SpriteRecord& sprite, std::uint16_t id, Corner previous,
                            FrameSize frame, std::span<const TaggedBox> boxes);

}  // namespace velto::core
