// The shape rasterisers of the drawing commands: Bresenham lines, midpoint circles, filled discs
// and even-odd polygon spans. Pure functions. Each takes the area it may write and yields only
// what falls inside it, in the order the whole shape would give it, with work bounded by the
// area's size rather than the shape's: a circle of radius 2^30 costs what the target costs.
// Coordinates wrap as 32-bit two's-complement numbers do, computed without signed overflow.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velto::gfx {

struct IntPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const IntPoint&) const = default;
};

// One row of a filled shape, from x_start to x_end inclusive (none when start lies beyond end).
struct Span {
    std::int32_t y = 0;
    std::int32_t x_start = 0;
    std::int32_t x_end = 0;
    bool operator==(const Span&) const = default;
};

struct Edge {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    bool operator==(const Edge&) const = default;
};

// The pixels [x, x + width) x [y, y + height).
struct ClipArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    [[nodiscard]] bool contains(std::int64_t px, std::int64_t py) const {
        return px >= x && py >= y && px < std::int64_t{x} + width && py < std::int64_t{y} + height;
    }
};

// Both end points included, max(dx, dy) + 1 points in all (before clipping).
[[nodiscard]] std::vector<IntPoint> line_points(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                                std::int32_t y2, const ClipArea& clip);
// Eight points per step, those on the axes and diagonals more than once; none for r < 0.
[[nodiscard]] std::vector<IntPoint> circle_points(std::int32_t cx, std::int32_t cy, std::int32_t r,
                                                  const ClipArea& clip);
// Rows top to bottom whose row lies inside the clip; the spans' x ends are not clipped.
[[nodiscard]] std::vector<Span> disc_spans(std::int32_t cx, std::int32_t cy, std::int32_t r,
                                           const ClipArea& clip);
// One edge per point, the last joined to the first; none for fewer than 2 points.
[[nodiscard]] std::vector<Edge> polygon_edges(std::span<const IntPoint> points);
// Even-odd fill clipped to [0, width) x [0, height).
[[nodiscard]] std::vector<Span> polygon_spans(std::span<const IntPoint> points, std::uint32_t width,
                                              std::uint32_t height);

}  // namespace velto::gfx
