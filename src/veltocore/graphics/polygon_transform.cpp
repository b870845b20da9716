/*
 * Scales, stretches, rotates and shifts points in place, with one template serving both plain
 * points and vertices. Each step works on the result of the step before, and a centroid is
 * computed afresh when a step needs it. The order of the steps therefore matters: an offset
 * applied before a rotation about a fixed origin would give another result.
 */
#include "veltocore/graphics/polygon_transform.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velto::core {
namespace {

// The mean of the points' x and of their y; (0, 0) for no points.
template <typename Point>
gfxproto::Vec2F centroid(std::span<const Point> points) {
    // Without this the division below would be 0 / 0 and give NaN.
    if (points.empty()) return {};
    float x = 0, y = 0;
    for (const Point& p : points) {
        x += p.x;
        y += p.y;
    }
    const auto n = static_cast<float>(points.size());
    return {x / n, y / n};
}

// The centre is taken by value, so it stays fixed while the points move. With centre 5 and factor
// 2, x = 8 becomes 11.
template <typename Point>
void scale_about(std::span<Point> points, gfxproto::Vec2F centre, float sx, float sy) {
    for (Point& p : points) {
        p.x = centre.x + (p.x - centre.x) * sx;
        p.y = centre.y + (p.y - centre.y) * sy;
    }
}

template <typename Point>
void apply(std::span<Point> points, const PointTransforms& t) {
    // A const view of the same points, needed because template deduction does not convert the span
    // by itself. It shows the points as already moved.
    const std::span<const Point> view(points.data(), points.size());
    if (t.scale) scale_about(points, centroid(view), t.scale->x, t.scale->y);
    if (t.scale_to && !points.empty()) {
        // These are iterators into the points, so the extents are read out before scale_about
        // changes them. The empty check above is what allows dereferencing them.
        const auto [min_x, max_x] = std::minmax_element(
            points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
        const auto [min_y, max_y] = std::minmax_element(
            points.begin(), points.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
        // Measured after SCALE, which SCALETO thus overrides in size: a shape 10 wide with a
        // target of 30 is scaled by 3.
        const float extent_x = max_x->x - min_x->x;
        const float extent_y = max_y->y - min_y->y;
        // A flat shape keeps its points: there is nothing to stretch.
        if (extent_x > 0 && extent_y > 0)
            scale_about(points, centroid(view), t.scale_to->x / extent_x, t.scale_to->y / extent_y);
    }
    if (t.rotate) {
        const float radians = t.rotate->degrees * std::numbers::pi_v<float> / 180.0f;
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        const gfxproto::Vec2F o = t.rotate->origin ? *t.rotate->origin : centroid(view);
        for (Point& p : points) {
            // Both differences are taken before p.x is overwritten, since the new y needs the old
            // x. By 90 degrees about (0, 0), the point (1, 0) goes to (0, 1).
            const float dx = p.x - o.x;
            const float dy = p.y - o.y;
            p.x = o.x + c * dx - s * dy;
            p.y = o.y + s * dx + c * dy;
        }
    }
    if (t.offset) {
        for (Point& p : points) {
            p.x += t.offset->x;
            p.y += t.offset->y;
        }
    }
}

}  // namespace

void transform_points(std::span<gfxproto::Vec2F> points, const PointTransforms& transforms) {
    apply(points, transforms);
}

void transform_points(std::span<gfxproto::Vertex> points, const PointTransforms& transforms) {
    apply(points, transforms);
}

}  // namespace velto::core
