// Collision geometry of the sprite world: the boxes sprites take, the areas of boundaries, strict
// overlap, and the routines that keep a moving box inside an enclosure, out of a solid area and
// off a slope. Pure functions on numbers, shared by the behaviour step and the collision queries.
//
// Corrections round down to whole pixels, so that a box pushed out rests on an exact pixel. A
// coordinate that is not a number makes every comparison with it false: such a box overlaps
// nothing, is moved by no routine and touches no side.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "veltocore/sprites/sprite_record.hpp"

namespace velto::core {

// The frame size of an image that the image table does not know.
inline constexpr double kUnknownFrameSize = 32.0;

// A point, or the top-left corner of a box.
struct Corner {
    double x = 0;
    double y = 0;
};

struct Box {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    [[nodiscard]] double right() const { return left + width; }
    [[nodiscard]] double bottom() const { return top + height; }
};

// A boundary's rectangle with its edges in order: left <= right, top <= bottom.
struct Area {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct FrameSize {
    double width = kUnknownFrameSize;
    double height = kUnknownFrameSize;
};

// The corners in order; a corner coordinate that is not a number takes the other corner's.
[[nodiscard]] Area area_of(const Boundary& boundary);
[[nodiscard]] Area area_of(const Box& box);

// Strict on all four sides: boxes that only share an edge do not overlap.
[[nodiscard]] bool boxes_overlap(const Box& a, const Box& b);
[[nodiscard]] bool box_overlaps_area(const Box& box, const Area& area);

// How far the box and the area overlap along each axis; 0 or less when they do not.
[[nodiscard]] double overlap_x(const Box& box, const Area& area);
[[nodiscard]] double overlap_y(const Box& box, const Area& area);

// A boundary with a layer holds only sprites of that layer (its low 8 bits); one without, all.
[[nodiscard]] bool boundary_applies_to_layer(const Boundary& boundary, std::uint8_t layer);

// The three box rules. Sprite box: at the position, the frame size times the scale, narrowed by
// the bbox fractions. Pair box: the frame size alone. Follower box: the frame size times the
// scale, without the bbox. None looks at the anchor or the parent.
[[nodiscard]] Box sprite_box(double x, double y, const SpriteRecord& sprite, FrameSize frame);
[[nodiscard]] Box sprite_box(const SpriteRecord& sprite, FrameSize frame);
[[nodiscard]] Box pair_box(const SpriteRecord& sprite, FrameSize frame);
[[nodiscard]] Box follower_box(const SpriteRecord& sprite, FrameSize frame);

// Whether one of the sprite's solid_with tags names the tag, ASCII case ignored.
[[nodiscard]] bool solid_against(const SpriteRecord& sprite, std::string_view tag);

// The side of an obstacle that a box met.
enum class Side : std::uint8_t { Left, Right, Top, Bottom, Slope };
[[nodiscard]] std::string_view side_name(Side side);

// Where a resolution routine left the moving box, and the sides it met, in the order met.
struct Resolution {
    Corner corner;
    std::array<Side, 4> side_list{};
    std::uint8_t side_count = 0;

    [[nodiscard]] std::span<const Side> sides() const { return {side_list.data(), side_count}; }
    void add(Side side) { side_list[side_count++] = side; }
};

// Keeps the box inside the area, wall by wall; a box wider than the area ends at its right wall.
[[nodiscard]] Resolution resolve_enclosure(const Box& box, const Area& area);

// Keeps a box that moved from `previous` to `current` out of the area: a box that comes from
// outside stops flush against the side it met. One that was inside already stays where it is,
// unless `was_inside` is set: then it may move out or along but not deeper, except while the
// `other` box (when given) overlaps the area too.
[[nodiscard]] Resolution resolve_solid_area(Corner previous, Corner current, double width,
                                            double height, const Area& area, bool was_inside,
                                            const std::optional<Box>& other);

// Where a box moving from `previous` to `current` can meet an area at all: both boxes, grown by
// 2 pixels (the most an inner band reaches past a tiny box). A negative size or a coordinate
// that is not a number leaves it unbounded.
struct Sweep {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool unbounded = true;
    [[nodiscard]] bool reaches(const Area& a) const {
        return unbounded ||
               !(right <= a.left || left >= a.right || bottom <= a.top || top >= a.bottom);
    }
};
[[nodiscard]] Sweep sweep_of(Corner previous, Corner current, double width, double height);

// False when resolve_solid_area cannot change anything for the box: the area lies outside its
// sweep. Nor can resolve_slope then, whose box lies inside the sweep.
[[nodiscard]] inline bool may_meet(Corner previous, Corner current, double width, double height,
                                   const Area& area) {
    return sweep_of(previous, current, width, height).reaches(area);
}

// Keeps the box off the solid triangle of a slope: the motion across the slope is dropped and
// what still reaches in is pushed out along the slope's normal. Meets "SLOPE" whenever the box
// reached in.
[[nodiscard]] Resolution resolve_slope(Corner previous, Corner current, double width, double height,
                                       const Area& area, SlopeDirection direction);

// How deep the box reaches into the slope's solid triangle: the deepest of its corners that lie
// in the area (edges included), measured along the normal; 0 when none does.
[[nodiscard]] double slope_penetration(const Box& box, const Area& area, SlopeDirection direction);

// The normal of a slope's surface, pointing from its solid triangle to the free side.
struct PushVector {
    double u = 0;
    double v = 0;
};
[[nodiscard]] PushVector slope_push_vector(const Area& area, SlopeDirection direction);

// The side of the area that an overlapping box reaches least far past; ties go to LEFT, then
// RIGHT, TOP, BOTTOM.
[[nodiscard]] Side least_penetration_side(const Box& box, const Area& area);

}  // namespace velto::core
