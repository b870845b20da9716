// The rasterisers: known shapes, and the clipped fast paths against a plain walk of the whole
// shape filtered to the clip, which is what they must equal pixel for pixel and in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "veltogfx/engine/rasterise.hpp"

namespace velto::gfx {
namespace {

using Points = std::vector<IntPoint>;
constexpr ClipArea kPlane{-1000, -1000, 3000, 3000};

// The textbook loops, walking every step of the shape.
Points walk_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    const std::int32_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const std::int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    std::int32_t err = dx - dy, x = x1, y = y1;
    Points out;
    for (;;) {
        out.push_back({x, y});
        if (x == x2 && y == y2) return out;
        const std::int32_t e2 = 2 * err;
        if (e2 >= -dy) err -= dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

Points walk_circle(std::int32_t cx, std::int32_t cy, std::int32_t r) {
    Points out;
    if (r < 0) return out;
    std::int32_t x = r, y = 0, err = 0;
    while (x >= y) {
        for (const IntPoint p :
             {IntPoint{cx + x, cy + y}, IntPoint{cx + y, cy + x}, IntPoint{cx - y, cy + x},
              IntPoint{cx - x, cy + y}, IntPoint{cx - x, cy - y}, IntPoint{cx - y, cy - x},
              IntPoint{cx + y, cy - x}, IntPoint{cx + x, cy - y}})
            out.push_back(p);
        y += 1;
        err += 2 * y + 1;
        if (2 * (err - x) + 1 > 0) x -= 1, err += 1 - 2 * x;
    }
    return out;
}

Points inside(const Points& all, const ClipArea& clip) {
    Points out;
    for (const IntPoint& p : all)
        if (clip.contains(p.x, p.y)) out.push_back(p);
    return out;
}

TEST(Rasterise, KnownShapes) {
    EXPECT_EQ(line_points(0, 0, 3, 1, kPlane), (Points{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(line_points(2, 2, 2, 2, kPlane), (Points{{2, 2}}));
    EXPECT_EQ(circle_points(0, 0, 0, kPlane), Points(8, IntPoint{0, 0}));
    EXPECT_TRUE(circle_points(0, 0, -1, kPlane).empty());
    EXPECT_TRUE(disc_spans(0, 0, -1, kPlane).empty());
    EXPECT_EQ(disc_spans(10, 10, 2, kPlane),
              (std::vector<Span>{{8, 10, 10}, {9, 9, 11}, {10, 8, 12}, {11, 9, 11}, {12, 10, 10}}));
    const std::vector<IntPoint> square{{0, 0}, {4, 0}, {4, 4}};
    EXPECT_EQ(polygon_edges(square), (std::vector<Edge>{{0, 0, 4, 0}, {4, 0, 4, 4}, {4, 4, 0, 0}}));
    EXPECT_TRUE(polygon_edges(std::vector<IntPoint>{{1, 1}}).empty());
}

TEST(Rasterise, ClippedLinesEqualTheWholeWalk) {
    const ClipArea clip{3, -2, 17, 11};
    for (const auto& [x1, y1, x2, y2] :
         std::vector<std::array<std::int32_t, 4>>{{-40, -30, 50, 37},
                                                  {50, 37, -40, -30},
                                                  {10, -90, 12, 80},
                                                  {-5, 4, 60, 4},
                                                  {8, 100, 8, -100},
                                                  {0, 0, 31, 29},
                                                  {29, 31, 0, 0},
                                                  {-7, 13, 40, -20},
                                                  {5, 5, 5, 5},
                                                  {100, 100, 200, 150}}) {
        EXPECT_EQ(line_points(x1, y1, x2, y2, clip), inside(walk_line(x1, y1, x2, y2), clip))
            << x1 << "," << y1 << " -> " << x2 << "," << y2;
    }
}

TEST(Rasterise, ClippedCirclesEqualTheWholeWalk) {
    // Every radius up to 600 around centres in, beside and far from the clip, so that each
    // row the fast path jumps to is checked against the walk.
    const ClipArea clip{10, 20, 40, 30};
    for (const auto& [cx, cy] :
         std::vector<std::array<std::int32_t, 2>>{{30, 35}, {-100, 40}, {25, 400}, {-300, -250}}) {
        for (std::int32_t r = 0; r <= 600; ++r) {
            ASSERT_EQ(circle_points(cx, cy, r, clip), inside(walk_circle(cx, cy, r), clip))
                << "centre " << cx << "," << cy << " radius " << r;
        }
    }
    // Large radii: the jump lands far along the walk.
    for (const std::int32_t r : {99999, 100000, 123457}) {
        const Points whole = walk_circle(0, 0, r);
        for (const ClipArea& window :
             {ClipArea{70000, 70000, 900, 900}, ClipArea{-r - 5, -40, 50, 80},
              ClipArea{-300, r - 9, 600, 20}})
            ASSERT_EQ(circle_points(0, 0, r, window), inside(whole, window)) << "radius " << r;
    }
    const ClipArea all{-700, -700, 1400, 1400};
    for (std::int32_t r = 0; r <= 600; ++r)
        ASSERT_EQ(circle_points(0, 0, r, all), walk_circle(0, 0, r)) << "radius " << r;
}

TEST(Rasterise, DiscSpansClipRowsOnly) {
    const ClipArea clip{0, 9, 4, 3};
    EXPECT_EQ(disc_spans(10, 10, 2, clip),
              (std::vector<Span>{{9, 9, 11}, {10, 8, 12}, {11, 9, 11}}));
}

TEST(Rasterise, HugeShapesCostWhatTheTargetCosts) {
    const ClipArea clip{0, 0, 64, 48};
    // A circle of radius 2^30 centred so that its ring crosses the target.
    const std::int32_t r = 1 << 30;
    const Points ring = circle_points(-r + 10, 20, r, clip);
    ASSERT_FALSE(ring.empty());
    for (const IntPoint& p : ring) EXPECT_EQ(p.x, 10) << p.y;  // near the leftmost point
    EXPECT_TRUE(circle_points(32, 24, r, clip).empty());       // the target inside the ring
    EXPECT_EQ(disc_spans(32, 24, r, clip).size(), 48u);
    // A line across 2^31 pixels: exactly the pixels the textbook walk would give inside.
    const Points across = line_points(INT32_MIN, 5, INT32_MAX, 5, clip);
    ASSERT_EQ(across.size(), 64u);
    EXPECT_EQ(across.front(), (IntPoint{0, 5}));
    EXPECT_EQ(across.back(), (IntPoint{63, 5}));
    const Points steep = line_points(-1000000000, -1000000000, 1000000000, 1000000000, clip);
    ASSERT_EQ(steep.size(), 48u);
    EXPECT_EQ(steep.back(), (IntPoint{47, 47}));
}

TEST(Rasterise, PolygonSpansClipToTheScreen) {
    // A triangle partly left of the screen: every span starts at 0 at least.
    const std::vector<IntPoint> triangle{{-10, 0}, {10, 0}, {-10, 10}};
    for (const Span& span : polygon_spans(triangle, 20, 20)) EXPECT_GE(span.x_start, 0);
    // A row crossed only left of the screen yields a span that covers nothing.
    const std::vector<IntPoint> left{{-20, 0}, {-5, 0}, {-5, 4}, {-20, 4}};
    for (const Span& span : polygon_spans(left, 20, 20)) EXPECT_GT(span.x_start, span.x_end);
    // A square: rows 0 to 3 (the bottom edge's row is not crossed), columns 1 to 5.
    const std::vector<IntPoint> square{{1, 0}, {5, 0}, {5, 4}, {1, 4}};
    EXPECT_EQ(polygon_spans(square, 20, 20),
              (std::vector<Span>{{0, 1, 5}, {1, 1, 5}, {2, 1, 5}, {3, 1, 5}}));
    EXPECT_TRUE(polygon_spans(std::vector<IntPoint>{{0, 0}, {5, 5}}, 20, 20).empty());
}

}  // namespace
}  // namespace velto::gfx
