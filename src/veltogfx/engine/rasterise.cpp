#include "veltogfx/engine/rasterise.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto::gfx {

namespace {

using i64 = std::int64_t;
using i128 = __int128;

constexpr i64 kWrap = i64{1} << 32;

std::int32_t wrap32(i64 value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

struct Interval {
    i64 lo = 0;
    i64 hi = -1;  // inclusive; empty when hi < lo
};

// The t in [lo, hi] for which base + sign * t, wrapped to 32 bits, lies in [first, first + count).
// base + sign * t stays within one wrap of zero, so three windows cover every case.
void wrapped_window(i64 base, int sign, i64 lo, i64 hi, i64 first, i64 count,
                    std::vector<Interval>& out) {
    if (count <= 0 || hi < lo) return;
    for (i64 k = -1; k <= 1; ++k) {
        const i64 u_lo = first + k * kWrap;
        const i64 u_hi = u_lo + count - 1;
        const i64 t_a = sign > 0 ? u_lo - base : base - u_hi;
        const i64 t_b = sign > 0 ? u_hi - base : base - u_lo;
        const Interval cut{std::max(t_a, lo), std::min(t_b, hi)};
        if (cut.lo <= cut.hi) out.push_back(cut);
    }
}

// Sorted, overlapping and touching intervals joined.
std::vector<Interval> merged(std::vector<Interval> parts) {
    std::sort(parts.begin(), parts.end(),
              [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
    std::vector<Interval> out;
    for (const Interval& part : parts) {
        if (!out.empty() && part.lo <= out.back().hi + 1)
            out.back().hi = std::max(out.back().hi, part.hi);
        else
            out.push_back(part);
    }
    return out;
}

// The steps of [lo, hi] whose coordinate start + sign * step lies in [first, first + count).
Interval axis_steps(i64 start, int sign, i64 lo, i64 hi, i64 first, i64 count) {
    const i64 a = sign > 0 ? first - start : start - (first + count - 1);
    const i64 b = sign > 0 ? first + count - 1 - start : start - first;
    return {std::max(a, lo), std::min(b, hi)};
}

// The midpoint circle's decision term for x at row y: the step to row y moves x in by one when
// it is above zero.
i128 circle_term(i64 x, i64 y, i64 r) {
    const i128 X = x, Y = y, R = r;
    return 2 * X * X - 6 * X + 2 * Y * Y + 4 * Y - 2 * R * R + 4 * R + 1;
}

// x of the midpoint circle at row y >= 1 without walking the rows before it: the largest x whose
// decision term at y is not above zero. The walk never moves x by more than one a row, which
// keeps it on exactly that x.
i64 circle_x_at(i64 y, i64 r) {
    const double c = static_cast<double>(circle_term(0, y, r));
    const double root = std::sqrt(std::max(0.0, 9.0 - 2.0 * c));
    i64 x = static_cast<i64>((3.0 + root) / 2.0);
    while (circle_term(x + 1, y, r) <= 0) ++x;
    while (x > 0 && circle_term(x, y, r) > 0) --x;
    return x;
}

}  // namespace

std::vector<IntPoint> line_points(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                  std::int32_t y2, const ClipArea& clip) {
    std::vector<IntPoint> points;
    if (clip.width == 0 || clip.height == 0) return points;
    // Differences in 64 bits: ends more than 2^31 - 1 apart still make their straight line.
    const i64 dx = std::abs(i64{x2} - x1);
    const i64 dy = std::abs(i64{y2} - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    const bool x_major = dx >= dy;
    const i64 major_d = x_major ? dx : dy;
    const i64 minor_d = x_major ? dy : dx;
    const i64 major_start = x_major ? x1 : y1;
    const i64 minor_start = x_major ? y1 : x1;
    const int major_sign = x_major ? sx : sy;
    const int minor_sign = x_major ? sy : sx;
    // Step i moves the major coordinate every time and the minor one floor((2 i m + M) / 2M)
    // times in all, as Bresenham's error term does.
    auto minor_steps = [&](i64 i) -> i64 {
        if (major_d == 0) return 0;
        return static_cast<i64>((i128{2} * i * minor_d + major_d) / (i128{2} * major_d));
    };
    const i64 major_first = x_major ? clip.x : clip.y;
    const i64 major_count = x_major ? clip.width : clip.height;
    const i64 minor_first = x_major ? clip.y : clip.x;
    const i64 minor_count = x_major ? clip.height : clip.width;
    Interval steps = axis_steps(major_start, major_sign, 0, major_d, major_first, major_count);
    const Interval minor_ok =
        axis_steps(minor_start, minor_sign, 0, minor_d, minor_first, minor_count);
    if (steps.hi < steps.lo || minor_ok.hi < minor_ok.lo) return points;
    // minor_steps never decreases: cut the steps to those whose minor count lies in range.
    auto first_at_least = [&](i64 lo, i64 hi, i64 wanted) {
        while (lo < hi) {
            const i64 mid = lo + (hi - lo) / 2;
            if (minor_steps(mid) >= wanted)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const i64 from = first_at_least(steps.lo, steps.hi + 1, minor_ok.lo);
    const i64 to = first_at_least(from, steps.hi + 1, minor_ok.hi + 1) - 1;
    if (to < from) return points;
    points.reserve(static_cast<std::size_t>(to - from + 1));
    for (i64 i = from; i <= to; ++i) {
        const i64 major = major_start + major_sign * i;
        const i64 minor = minor_start + minor_sign * minor_steps(i);
        points.push_back(
            x_major ? IntPoint{static_cast<std::int32_t>(major), static_cast<std::int32_t>(minor)}
                    : IntPoint{static_cast<std::int32_t>(minor), static_cast<std::int32_t>(major)});
    }
    return points;
}

std::vector<IntPoint> circle_points(std::int32_t cx, std::int32_t cy, std::int32_t r,
                                    const ClipArea& clip) {
    std::vector<IntPoint> points;
    if (r < 0 || clip.width == 0 || clip.height == 0) return points;
    // Each of the eight points moves with y along one axis; only the rows y that put one of
    // those coordinates inside the clip can add a point.
    std::vector<Interval> parts;
    wrapped_window(cy, 1, 0, r, clip.y, clip.height, parts);
    wrapped_window(cy, -1, 0, r, clip.y, clip.height, parts);
    wrapped_window(cx, 1, 0, r, clip.x, clip.width, parts);
    wrapped_window(cx, -1, 0, r, clip.x, clip.width, parts);
    auto add = [&](i64 px, i64 py) {
        const std::int32_t wx = wrap32(px);
        const std::int32_t wy = wrap32(py);
        if (clip.contains(wx, wy)) points.push_back({wx, wy});
    };
    // The walk's state: x at row y. Merged intervals never touch, so each starts with a jump.
    i64 x = r;
    i64 y = 0;
    for (const Interval& rows : merged(std::move(parts))) {
        if (rows.lo != y) {
            y = rows.lo;
            x = circle_x_at(y, r);
        }
        for (;;) {
            if (x < y) return points;
            add(cx + x, cy + y);
            add(cx + y, cy + x);
            add(cx - y, cy + x);
            add(cx - x, cy + y);
            add(cx - x, cy - y);
            add(cx - y, cy - x);
            add(cx + y, cy - x);
            add(cx + x, cy - y);
            if (y == rows.hi) break;
            ++y;
            if (circle_term(x, y, r) > 0) --x;
        }
    }
    return points;
}

std::vector<Span> disc_spans(std::int32_t cx, std::int32_t cy, std::int32_t r,
                             const ClipArea& clip) {
    std::vector<Span> spans;
    if (r < 0) return spans;
    struct Row {
        i64 dy;
        std::int32_t y;
    };
    std::vector<Row> rows;
    rows.reserve(std::min<i64>(clip.height, i64{2} * r + 1));
    for (i64 row = clip.y; row < i64{clip.y} + clip.height; ++row) {
        // 2 r + 1 rows never cover a row twice after wrapping.
        for (const i64 dy : {row - cy, row - cy - kWrap, row - cy + kWrap}) {
            if (dy >= -i64{r} && dy <= r) {
                rows.push_back({dy, static_cast<std::int32_t>(row)});
                break;
            }
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.dy < b.dy; });
    spans.reserve(rows.size());
    for (const Row& row : rows) {
        const i64 product = wrap32(i64{wrap32(r + row.dy)} * wrap32(r - row.dy));
        const double root = std::sqrt(static_cast<double>(wrap32(product)));
        const std::int32_t w = std::isnan(root) ? 0 : static_cast<std::int32_t>(root);
        spans.push_back({row.y, wrap32(i64{cx} - w), wrap32(i64{cx} + w)});
    }
    return spans;
}

std::vector<Edge> polygon_edges(std::span<const IntPoint> points) {
    std::vector<Edge> edges;
    if (points.size() < 2) return edges;
    edges.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const IntPoint& a = points[i];
        const IntPoint& b = points[(i + 1) % points.size()];
        edges.push_back({a.x, a.y, b.x, b.y});
    }
    return edges;
}

std::vector<Span> polygon_spans(std::span<const IntPoint> points, std::uint32_t width,
                                std::uint32_t height) {
    std::vector<Span> spans;
    if (points.size() <= 2 || width == 0 || height == 0) return spans;
    i64 least = std::numeric_limits<i64>::max();
    i64 greatest = std::numeric_limits<i64>::min();
    for (const IntPoint& p : points) {
        least = std::min<i64>(least, p.y);
        greatest = std::max<i64>(greatest, p.y);
    }
    const i64 y_min = std::max<i64>(0, least);
    const i64 y_max = std::min<i64>(i64{height} - 1, greatest);
    const std::int32_t right = static_cast<std::int32_t>(std::min<i64>(i64{width} - 1, INT32_MAX));
    std::vector<std::int32_t> crossings;
    for (i64 y = y_min; y <= y_max; ++y) {
        crossings.clear();
        for (std::size_t k = 0; k < points.size(); ++k) {
            const IntPoint& a = points[k];
            const IntPoint& b = points[(k + 1) % points.size()];
            if (!((a.y <= y && y < b.y) || (b.y <= y && y < a.y))) continue;
            // The crossing in 32-bit arithmetic, wrapping as the drawing has always done.
            const std::int32_t run = wrap32(i64{b.x} - a.x);
            const std::int32_t rise = wrap32(i64{b.y} - a.y);
            const std::int32_t along = wrap32(y - a.y);
            const std::int32_t numerator = wrap32(i64{run} * along);
            const std::int32_t quotient =
                (numerator == INT32_MIN && rise == -1) ? INT32_MIN : numerator / rise;
            crossings.push_back(wrap32(i64{a.x} + quotient));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            spans.push_back({static_cast<std::int32_t>(y), std::max(crossings[i], 0),
                             std::min(crossings[i + 1], right)});
        }
    }
    return spans;
}

}  // namespace velto::gfx
