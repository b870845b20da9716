// The transforms of a POLYGON's points (its vertices, or its texture coordinates): SCALE about
// the centroid, SCALETO a width and height, ROTATE by degrees about an origin or the centroid,
// OFFSET; each applied when given, in that order, in 32-bit float arithmetic.
#pragma once

#include <optional>
#include <span>

#include "veltogfx_protocol/gfx_records.hpp"

namespace velto::core {

struct PointTransforms {
    struct Rotation {
        float degrees = 0;
        std::optional<gfxproto::Vec2F> origin;  // none: the centroid of the points then
    };
    std::optional<gfxproto::Vec2F> scale;
    std::optional<gfxproto::Vec2F> scale_to;  // width, height
    std::optional<Rotation> rotate;
    std::optional<gfxproto::Vec2F> offset;
};

// Moves the points' x and y in place.
void transform_points(std::span<gfxproto::Vec2F> points, const PointTransforms& transforms);
void transform_points(std::span<gfxproto::Vertex> points, const PointTransforms& transforms);

}  // namespace velto::core
