// Collision geometry: box rules, overlap and the three resolution routines. Minimum and maximum
// are written out as comparisons, so that a value that is not a number gives the same answer
// whichever side it stands on.
#include "veltocore/sprites/collision_geometry.hpp"

#include <cmath>
#include <limits>

#include "veltocore/sprites/name_compare.hpp"

namespace velto::core {
namespace {

// Entry depth of an axis without motion in resolve_solid_area. It exceeds any finite depth, so the
// comparisons there correct the axis that did move.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Motion below this many pixels does not count as moving into an area.
constexpr double kLeastMotion = 0.001;
// The margins of the inner bands: a quarter of the box, at most this many pixels.
constexpr double kBandMargin = 2.0;

// A NaN on either side makes the comparison false and the first argument comes back: lesser(NaN,
// 3) is NaN, lesser(3, NaN) is 3. Argument order is part of the result, here and in greater.
double lesser(double a, double b) {
    return b < a ? b : a;
}
double greater(double a, double b) {
    return b > a ? b : a;
}
// Equal, counting two values that are not numbers as equal: a coordinate nothing changed.
bool same(double a, double b) {
    // Without the NaN case an untouched NaN coordinate would differ from itself, and
    // resolve_solid_area would report a side for it.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The reference corner of a slope's surface line, and its normal.
struct Slope {
    double reference_x;
    PushVector push;
};

// The normal is perpendicular to the area's diagonal and as long as it, not a unit vector. Y grows
// downwards, so SW's {ah, -aw} points up and right, away from a solid lower-left triangle. The
// reference corner lies on the top edge in all four cases, so its x is enough.
Slope slope_of(const Area& a, SlopeDirection direction) {
    const double aw = a.right - a.left;
    const double ah = a.bottom - a.top;
    switch (direction) {
        case SlopeDirection::NE:
            return {a.left, {-ah, aw}};
        case SlopeDirection::NW:
            return {a.right, {ah, aw}};
        case SlopeDirection::SE:
            return {a.right, {-ah, -aw}};
        case SlopeDirection::SW:
            return {a.left, {ah, -aw}};
    }
    // A value outside the enum gets a zero normal; slope_penetration then finds no depth and
    // resolve_slope leaves the box alone.
    return {a.left, {}};
}

}  // namespace

Area area_of(const Boundary& b) {
    // A missing x1 with x2 = 40 gives an area of zero width at 40, which a box spanning 30 to 50
    // still overlaps. With both missing the NaN stays and nothing overlaps.
    const double x1 = std::isnan(b.x1) ? b.x2 : b.x1;
    const double x2 = std::isnan(b.x2) ? b.x1 : b.x2;
    const double y1 = std::isnan(b.y1) ? b.y2 : b.y1;
    const double y2 = std::isnan(b.y2) ? b.y1 : b.y2;
    return {lesser(x1, x2), lesser(y1, y2), greater(x1, x2), greater(y1, y2)};
}

Area area_of(const Box& box) {
    return {box.left, box.top, box.right(), box.bottom()};
}

bool boxes_overlap(const Box& a, const Box& b) {
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

bool box_overlaps_area(const Box& box, const Area& a) {
    return a.left < box.right() && box.left < a.right && a.top < box.bottom() && box.top < a.bottom;
}

// A gap comes out negative: a box ending at 10 and an area starting at 14 give -4. A box wholly
// within the area gives its own width, wherever it stands.
double overlap_x(const Box& box, const Area& a) {
    return lesser(a.right, box.right()) - greater(a.left, box.left);
}

double overlap_y(const Box& box, const Area& a) {
    return lesser(a.bottom, box.bottom()) - greater(a.top, box.top);
}

bool boundary_applies_to_layer(const Boundary& boundary, std::uint8_t layer) {
    return !boundary.layer || static_cast<std::uint8_t>(*boundary.layer) == layer;
}

Box sprite_box(double x, double y, const SpriteRecord& sprite, FrameSize frame) {
    Box box{x, y, frame.width * sprite.scale_x, frame.height * sprite.scale_y};
    if (sprite.bbox) {
        const auto [x1, y1, x2, y2] = *sprite.bbox;
        // The corner moves before the size shrinks, because both fractions refer to the full
        // scaled frame. At x = 20 with width 100 and fractions 0.25 to 0.75, left becomes 45 and
        // width 50.
        box.left += box.width * x1;
        box.top += box.height * y1;
        box.width *= x2 - x1;
        box.height *= y2 - y1;
    }
    return box;
}

Box sprite_box(const SpriteRecord& sprite, FrameSize frame) {
    return sprite_box(sprite.x, sprite.y, sprite, frame);
}

Box pair_box(const SpriteRecord& sprite, FrameSize frame) {
    return {sprite.x, sprite.y, frame.width, frame.height};
}

Box follower_box(const SpriteRecord& sprite, FrameSize frame) {
    return {sprite.x, sprite.y, frame.width * sprite.scale_x, frame.height * sprite.scale_y};
}

bool solid_against(const SpriteRecord& sprite, std::string_view tag) {
    for (const std::string& listed : sprite.solid_with)
        if (ascii_iequals(listed, tag)) return true;
    return false;
}

// step_behaviors copies these strings into its contact records, so changing one changes what
// readers of the contacts see.
std::string_view side_name(Side side) {
    switch (side) {
        case Side::Left:
            return "LEFT";
        case Side::Right:
            return "RIGHT";
        case Side::Top:
            return "TOP";
        case Side::Bottom:
            return "BOTTOM";
        case Side::Slope:
            return "SLOPE";
    }
    return "";
}

Resolution resolve_enclosure(const Box& box, const Area& a) {
    Resolution out{{box.left, box.top}};
    // Per axis: past the low wall, then past the high one, which wins when both hold.
    auto hold = [&](double start, double size, double low, double high, double& at, Side low_side,
                    Side high_side) {
        if (low > start) {
            at = std::floor(low);
            out.add(low_side);
        }
        // Tests the original start, not the corner just corrected, so one axis can report both
        // walls. In an area from 0 to 100, a box at -10 of width 120 is set to 0, then to -20, and
        // meets Left and Right.
        if (start + size > high) {
            at = std::floor(high - size);
            out.add(high_side);
        }
    };
    hold(box.left, box.width, a.left, a.right, out.corner.x, Side::Left, Side::Right);
    hold(box.top, box.height, a.top, a.bottom, out.corner.y, Side::Top, Side::Bottom);
    return out;
}

// The previous corner picks the branch: a box that already overlapped is held or let go, any other
// is stopped at the wall it crossed. A box resting flush does not overlap, so it counts as coming
// from outside.
Resolution resolve_solid_area(Corner previous, Corner current, double w, double h, const Area& a,
                              bool was_inside, const std::optional<Box>& other) {
    const double px = previous.x, py = previous.y;
    const double cx = current.x, cy = current.y;
    const double dx = cx - px, dy = cy - py;
    const double L = a.left, T = a.top, R = a.right, B = a.bottom;
    // Flush against the side the box moved towards; an axis without motion stays.
    auto contact_x = [&](double x) {
        // The result depends on the direction of motion and not on x, so calling it again for the
        // same move changes nothing. Moving right against L = 100 with w = 10.5 gives 89.
        return dx > 0 ? std::floor(L - w) : dx < 0 ? std::floor(R) : x;
    };
    auto contact_y = [&](double y) {
        return dy > 0 ? std::floor(T - h) : dy < 0 ? std::floor(B) : y;
    };
    Resolution out{current};
    auto finish = [&](double nx, double ny) {
        out.corner = {nx, ny};
        // The side follows from the motion, not from where the box ends. A corrected axis has
        // moved, since contact_x and contact_y return their argument when there is no motion.
        if (!same(nx, cx)) out.add(cx > px ? Side::Left : Side::Right);
        if (!same(ny, cy)) out.add(cy > py ? Side::Top : Side::Bottom);
        return out;
    };

    if (px + w > L && py + h > T && px < R && py < B) {
        // Inside already: it may leave or slide, but not sink deeper.
        if (!was_inside) return out;
        // While the other box overlaps the area too, the hold is lifted and the box takes its full
        // motion.
        if (other && box_overlaps_area(*other, a)) return out;
        const double ovx = overlap_x({px, py, w, h}, a);
        const double ovy = overlap_y({px, py, w, h}, a);
        // These flags describe the previous box: over which edges it stuck out before this move.
        const bool out_left = px<L, out_right = px + w> R;
        const bool out_above = py<T, out_below = py + h> B;
        const bool out_x = out_left || out_right, out_y = out_above || out_below;
        bool along_x;
        // The box sat over a corner. The axis chosen here is the one tested for sinking in; the
        // other moves freely. Motion along a single axis selects the still axis and so passes,
        // while dx = 3, dy = 1 tests x.
        if (out_x && out_y) {
            if (dx == 0 && dy != 0)
                along_x = true;
            else if (dy == 0 && dx != 0)
                along_x = false;
            else
                along_x = std::fabs(dx) >= std::fabs(dy);
        } else if (out_x || out_y) {
            // Sticking out along one axis, the box is tested on that axis and may slide along the
            // other.
            along_x = out_x;
        } else if (ovx < ovy) {
            along_x = true;
        } else if (ovy < ovx) {
            along_x = false;
        } else {
            along_x = std::fabs(dx) >= std::fabs(dy);
        }
        double nx = cx, ny = cy;
        if (!(out_x && out_y)) {
            if (along_x) {
                // Deeper means more overlap than before. With L = 100 and w = 10, a box at 95
                // overlaps by 5: moving to 97 would make it 7, so x returns to 95, while moving to
                // 93 passes.
                if (std::fabs(dx) > kLeastMotion && overlap_x({cx, cy, w, h}, a) > ovx) nx = px;
            } else if (std::fabs(dy) > kLeastMotion && overlap_y({cx, cy, w, h}, a) > ovy) {
                ny = py;
            }
        } else if (along_x) {
            // Over a corner the direction decides instead of the overlap. A box that sticks out on
            // both sides counts either direction as inwards.
            const bool inwards = out_left ? dx > 0 || (out_right && dx < 0) : dx < 0;
            if (inwards && std::fabs(dx) > kLeastMotion) nx = px;
        } else {
            const bool inwards = out_above ? dy > 0 || (out_below && dy < 0) : dy < 0;
            if (inwards && std::fabs(dy) > kLeastMotion) ny = py;
        }
        return finish(nx, ny);
    }

    // From outside. Entry depths say which side the box crossed first.
    const double ex = dx > 0 ? (cx + w) - L : dx < 0 ? R - cx : kInfinity;
    const double ey = dy > 0 ? (cy + h) - T : dy < 0 ? B - cy : kInfinity;
    // The bands ignore shallow contact near the box's edges. For h = 32 the margin is 2 and the
    // band 28 high; for h = 1 the margin is 0.25 and the band is held at 1, reaching 0.25 past the
    // box.
    const double gy = lesser(h * 0.25, kBandMargin);
    const double ih = greater(h - 2 * gy, 1);
    const double gx = lesser(w * 0.25, kBandMargin);
    const double iw = greater(w - 2 * gx, 1);
    // was_across and was_beside cannot both be true here, as that is the inside case handled
    // above.
    const bool was_across = px < R && px + w > L;  // strictly, per axis
    const bool was_beside = py < B && py + h > T;
    double nx = cx, ny = cy;

    // X first: the box's inner band was level with the area and now reaches across it.
    const bool x_first = py + gy < B && py + gy + ih > T && cx < R && cx + w > L;
    // Takes the previous y with the current x, so the x motion is judged before any y motion.
    if (x_first) nx = contact_x(nx);
    // Y next: the inner band at the new x lies over the area and the box reaches into it.
    const bool y_next = cy < B && nx + gx < R && nx + gx + iw > L && cy + h > T;
    // Uses nx, so a box already stopped in x no longer lies over the area and keeps sliding in y.
    // For a landing with T = 100 and h = 32, moving y from 66 to 70 puts the bottom at 102, and ny
    // becomes 68.
    if (y_next) {
        ny = contact_y(ny);
        if (nx < R && nx + w > L && !was_across) {
            // As the box was not across before, this means exactly flush: px == R or px + w == L.
            // A flush box needs ey strictly greater to be corrected in x as well; one that crossed
            // a gap is corrected on equal depths too.
            if (px <= R && px + w >= L) {
                if (ey > ex) nx = contact_x(nx);
            } else if ((px <= R && px + w < L) || px > R) {
                if (ey >= ex) nx = contact_x(nx);
            }
        }
    }
    // Y after X.
    if (x_first && ny < B && ny + h > T && !was_beside) {
        // The same rule with the axes swapped: flush needs a strictly greater ex, a gap accepts a
        // tie.
        if (py <= B && py + h >= T) {
            if (ex > ey) ny = contact_y(ny);
        } else if ((py <= B && py + h < T) || py > B) {
            if (ex >= ey) ny = contact_y(ny);
        }
    }
    // A corner approach: the box came diagonally at a corner of the area.
    if (!x_first && !y_next && cy < B && box_overlaps_area({nx, cy, w, h}, a)) {
        const bool touched_x = px <= R && px + w >= L;  // edges included
        const bool touched_y = py <= B && py + h >= T;
        if (!was_across && !was_beside && touched_x == touched_y) {
            // The axis with the smaller depth is corrected. A 32-pixel box going from (60, 60) to
            // (69, 74) against an area starting at (100, 100) has ex = 1 and ey = 6, so x becomes
            // 68 and y stays 74.
            if (ey > ex) {
                nx = contact_x(nx);
            } else if (ex > ey) {
                ny = contact_y(ny);
            } else if (ex == ey) {
                // On equal depths a box that stood exactly at the corner is stopped in y and keeps
                // its x motion; one that came from clear of both edges is stopped on both axes.
                if (!touched_x) nx = contact_x(nx);
                ny = contact_y(ny);
            }
        }
    }
    // Catches what the bands pass over. With T = 100 and h = 32, a box whose bottom was at 101 was
    // level with the area, yet its band ended at 99; it is still stopped in x. Once nx is flush
    // the strict tests fail.
    if (was_beside && !was_across && nx < R && nx + w > L) nx = contact_x(nx);
    if (was_across && !was_beside && ny < B && ny + h > T) ny = contact_y(ny);
    if (same(nx, cx) && same(ny, cy)) return out;
    return finish(nx, ny);
}

Sweep sweep_of(Corner previous, Corner current, double w, double h) {
    constexpr double kReach = 2.0;
    // Written as a negated >= so that a NaN size is caught along with a negative one. The empty
    // result keeps unbounded set, so such a box is not skipped by mistake.
    if (!(w >= 0 && h >= 0) || std::isnan(previous.x + previous.y + current.x + current.y))
        return {};
    return {lesser(previous.x, current.x) - kReach, lesser(previous.y, current.y) - kReach,
            greater(previous.x, current.x) + w + kReach,
            greater(previous.y, current.y) + h + kReach, false};
}

PushVector slope_push_vector(const Area& a, SlopeDirection direction) {
    return slope_of(a, direction).push;
}

double slope_penetration(const Box& box, const Area& a, SlopeDirection direction) {
    const double right = box.right();
    const double bottom = box.bottom();
    if (a.left >= right || box.left >= a.right || a.top >= bottom || box.top >= a.bottom) return 0;
    const double aw = a.right - a.left;
    const double ah = a.bottom - a.top;
    // An area shrunk to a point has a normal of length 0, which must not reach the division below.
    if (aw == 0 && ah == 0) return 0;
    const Slope slope = slope_of(a, direction);
    const double length = std::hypot(slope.push.u, slope.push.v);
    const Corner corners[] = {
        {box.left, box.top}, {right, box.top}, {box.left, bottom}, {right, bottom}};
    double deepest = 0;
    for (const Corner& q : corners) {
        if (!(q.x >= a.left && q.x <= a.right && q.y >= a.top && q.y <= a.bottom)) continue;
        // Signed distance from the surface times the normal's length, negative on the solid side.
        // For SW on a 40 by 30 area at the origin the normal is (30, -40); the point (10, 20)
        // gives -500, and dividing by 50 gives a depth of 10.
        const double s = (q.y - a.top) * slope.push.v + (q.x - slope.reference_x) * slope.push.u;
        if (s < 0) deepest = greater(deepest, -s / length);
    }
    return deepest;
}

Resolution resolve_slope(Corner previous, Corner current, double w, double h, const Area& a,
                         SlopeDirection direction) {
    Resolution out{current};
    const double d0 = slope_penetration({current.x, current.y, w, h}, a, direction);
    // Also leaves on a NaN depth. A positive depth implies a normal of non-zero length, which the
    // divisions below rely on.
    if (!(d0 > 0)) return out;
    // The unit normal: the same as dividing by its squared length, without overflowing it.
    const PushVector n = slope_push_vector(a, direction);
    const double length = std::hypot(n.u, n.v);
    const double nu = n.u / length, nv = n.v / length;
    // Keep only the part of the motion that runs along the slope.
    const double k = (current.y - previous.y) * nv + (current.x - previous.x) * nu;
    // With the unit normal (0.6, -0.8), a fall of (0, 5) gives k = -4, and the remaining motion is
    // (2.4, 1.8), straight down the slope. Motion away from the surface is removed in the same
    // way.
    Corner at{current.x - nu * k, current.y - nv * k};
    const double d1 = slope_penetration({at.x, at.y, w, h}, a, direction);
    // Depth can remain when the previous position already reached in, because the slide keeps it.
    // The push is not rounded, so the corner may be fractional.
    if (d1 > 0) {
        at.x += nu * d1;
        at.y += nv * d1;
    }
    out.corner = at;
    out.add(Side::Slope);
    return out;
}

Side least_penetration_side(const Box& box, const Area& a) {
    const std::pair<double, Side> depths[] = {{box.right() - a.left, Side::Left},
                                              {a.right - box.left, Side::Right},
                                              {box.bottom() - a.top, Side::Top},
                                              {a.bottom - box.top, Side::Bottom}};
    // The strict comparison keeps the earlier entry on a tie, so the order of the table is the tie
    // rule. The box is expected to overlap: otherwise some depths are zero or negative, and the
    // lowest still wins.
    const auto* least = &depths[0];
    for (const auto& d : depths)
        if (d.first < least->first) least = &d;
    return least->second;
}

}  // namespace velto::core
