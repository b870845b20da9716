// Collision phases of the behaviour step: boundaries, followers, the response, other sprites.
#include "veltocore/sprites/collision_phases.hpp"

#include <cmath>
#include <variant>

namespace velto::core {
namespace {

// A correction smaller than this does not stop a sprite's carried velocity.
constexpr double kLeastCorrection = 0.01;

// Side::Slope is neither horizontal nor vertical, so a slope hit fails both tests in
// boundary_response and reaches its own branch there.
bool horizontal(Side side) {
    return side == Side::Left || side == Side::Right;
}
bool vertical(Side side) {
    return side == Side::Top || side == Side::Bottom;
}

// The velocity turns back, scaled by the factor, when the correction went against it.
void bounce_axis(double& velocity, double before, double after, double factor) {
    // With velocity 4, before 100, after 96 and factor 0.5 the velocity becomes -2. A velocity
    // that already leads the way the correction went stays as it is, and so does one on an axis
    // that was not corrected.
    if ((after < before && velocity > 0) || (after > before && velocity < 0))
        velocity = -velocity * factor;
}

// The carried velocity stops when the correction went against it.
void stop_axis(double& inertia, double before, double after) {
    // A correction from 100 to 98 clears a positive inertia but keeps a negative one, which
    // already leads away from the obstacle. A shift from 100 to 99.995 is below the threshold and
    // clears nothing.
    if (std::fabs(after - before) > kLeastCorrection &&
        ((before > after && inertia > 0) || (before < after && inertia < 0)))
        inertia = 0;
}

// A bounce turns the sprite's Velocity behaviours too: each would otherwise add its old
// velocity back on the next step and carry the sprite into what it hit. `turn` changes one
// behaviour's (vx, vy).
template <typename Turn>
void turn_velocity_behaviours(SpriteRecord& s, Turn&& turn) {
    for (auto& [name, instances] : s.behaviors)
        for (BehaviorInstance& instance : instances) {
            if (!std::holds_alternative<gfxproto::behavior::Velocity>(
                    instance.command.as_variant()))
                continue;
            const double vx = instance.params.get(ParamKey::vx);
            const double vy = instance.params.get(ParamKey::vy);
            // The turn works on copies, so the comparison below can tell which component it
            // changed and write back that one alone.
            double new_vx = vx, new_vy = vy;
            turn(new_vx, new_vy);
            if (new_vx != vx) instance.params.set(ParamKey::vx, new_vx);
            if (new_vy != vy) instance.params.set(ParamKey::vy, new_vy);
        }
}

// Needs s.restitution to be set, and s.x and s.y to hold the corrected position already: the
// direction of the correction is read from `before` against them. The flags x and y choose the
// axes that may turn.
void bounce(SpriteRecord& s, Corner before, bool x, bool y) {
    // Plain names, not a structured binding: the lambda below captures them.
    const double rx = s.restitution->first;
    const double ry = s.restitution->second;
    // Carried velocity and the step's own velocity are turned separately, as they may point in
    // opposite directions. The sum in vx is not touched here; the callers rebuild it with
    // recompute_velocity.
    if (x) {
        bounce_axis(s.inertia_vx, before.x, s.x, rx);
        bounce_axis(s.step_vx, before.x, s.x, rx);
    }
    if (y) {
        bounce_axis(s.inertia_vy, before.y, s.y, ry);
        bounce_axis(s.step_vy, before.y, s.y, ry);
    }
    // Each behaviour is tested with its own velocity, so one that already moves away from the
    // obstacle is not turned into it.
    turn_velocity_behaviours(s, [&](double& vx, double& vy) {
        if (x) bounce_axis(vx, before.x, s.x, rx);
        if (y) bounce_axis(vy, before.y, s.y, ry);
    });
}

// Clears only carried velocity. The step's own velocity stays and still counts in the sum that
// recompute_velocity forms.
void stop(SpriteRecord& s, Corner before) {
    stop_axis(s.inertia_vx, before.x, s.x);
    stop_axis(s.inertia_vy, before.y, s.y);
}

// Has to follow bounce, stop or bounce_off_slope, which change the two parts and leave the sums
// stale.
void recompute_velocity(SpriteRecord& s) {
    s.vx = s.step_vx + s.inertia_vx;
    s.vy = s.step_vy + s.inertia_vy;
}

// The part of the velocity that runs into the slope is reflected, by 1 plus the mean factor.
void reflect(double& vx, double& vy, double nu, double nv, double factor) {
    // A negative product means motion against the unit vector (nu, nv). Velocity (3, 4) with
    // vector (0, -1) and factor 1.5 gives -4, so vy becomes 4 - 6 = -2 and vx stays 3.
    const double into = vx * nu + vy * nv;
    if (into < 0) {
        vx -= nu * into * factor;
        vy -= nv * into * factor;
    }
}

// Needs both s.restitution and slope.slope to be set; both are dereferenced without a test.
void bounce_off_slope(SpriteRecord& s, const Boundary& slope) {
    const PushVector n = slope_push_vector(area_of(slope), *slope.slope);
    const double length = std::hypot(n.u, n.v);
    // A push vector of length zero has no direction to reflect along, and dividing by its length
    // would put NaN into the velocities. The negated test catches a NaN length too.
    if (!(length > 0)) return;
    const auto [rx, ry] = *s.restitution;
    // Restitution 0.4 and 0.6 gives 1.5: one whole share cancels the motion into the slope, and
    // the other half sends it back.
    const double factor = (rx + ry) * 0.5 + 1;
    reflect(s.inertia_vx, s.inertia_vy, n.u / length, n.v / length, factor);
    reflect(s.step_vx, s.step_vy, n.u / length, n.v / length, factor);
    turn_velocity_behaviours(
        s, [&](double& vx, double& vy) { reflect(vx, vy, n.u / length, n.v / length, factor); });
}

// The match is exact, and of several boundaries with the same name the earliest in the list wins.
const Boundary* first_named(std::span<const Boundary> boundaries, std::string_view name) {
    for (const Boundary& b : boundaries)
        if (b.name == name) return &b;
    return nullptr;
}

// Which way the sprite moves along one axis, for holding it back: its own motion, or else the
// way the follower's correction points.
double held_back(double now, double candidate, double moved) {
    const bool forwards = moved > 0 || (moved == 0 && now > candidate);
    const bool backwards = moved < 0 || (moved == 0 && now < candidate);
    // The result is never further along the motion than `now`. At 50 with candidate 46, a
    // rightward motion gives 46, while a leftward one keeps 50. Without motion the candidate is
    // taken on either side.
    if (forwards) return candidate < now ? candidate : now;
    if (backwards) return candidate > now ? candidate : now;
    return now;
}

}  // namespace

std::vector<SolidBoundary> solid_boundaries(std::span<const Boundary> boundaries) {
    // The entries point into `boundaries`, so that list must stay in place while they are used. A
    // boundary without a layer stores 0, which holds() does not consult because every_layer is
    // tested first.
    std::vector<SolidBoundary> out;
    for (const Boundary& b : boundaries)
        if (b.solid)
            out.push_back(
                {&b, area_of(b), !b.layer, static_cast<std::uint8_t>(b.layer.value_or(0))});
    return out;
}

std::optional<TaggedBox> next_visible_sprite_box(SpriteTable::const_iterator& at,
                                                 SpriteTable::const_iterator end,
                                                 const ImageSizes& sizes) {
    for (; at != end; ++at) {
        const auto& [id, s] = *at;
        if (!s.visible || s.tag.empty()) continue;
        // The tag is kept as a view, not a copy, so the storage behind the sprite's tag must
        // outlast the box.
        const TaggedBox found{id, s.tag, sprite_box(s, frame_size_in(sizes, s.image))};
        // The return skips the loop's own increment; without this step the next call would find
        // the same sprite again.
        ++at;
        return found;
    }
    return std::nullopt;
}

Corner boundary_phase(const Box& box, Corner previous_corner, std::uint8_t layer,
                      std::span<const SolidBoundary> solids, std::vector<BoundaryHit>& hits) {
    Corner at{box.left, box.top};
    Sweep sweep = sweep_of(previous_corner, at, box.width, box.height);
    for (const SolidBoundary& solid : solids) {
        if (!solid.holds(layer)) continue;
        const Boundary& b = *solid.boundary;
        // Far from it, a solid area or a slope has nothing to resolve.
        if (!b.enclosure && !sweep.reaches(solid.area)) continue;
        // The enclosure test comes first, so a boundary that also has a slope is still resolved as
        // an enclosure.
        const Resolution r =
            b.enclosure ? resolve_enclosure({at.x, at.y, box.width, box.height}, solid.area)
            : b.slope
                ? resolve_slope(previous_corner, at, box.width, box.height, solid.area, *b.slope)
                : resolve_solid_area(previous_corner, at, box.width, box.height, solid.area, false,
                                     std::nullopt);
        // Later boundaries must be tested against the path to the corrected corner, or one that
        // the correction newly reaches could be skipped.
        if (r.corner.x != at.x || r.corner.y != at.y)
            sweep = sweep_of(previous_corner, r.corner, box.width, box.height);
        at = r.corner;
        // One boundary can add several hits. Their order matters, as boundary_response acts on the
        // first of each kind.
        for (const Side side : r.sides()) hits.push_back({&b, side});
    }
    return at;
}

Corner follower_phase(Corner corner, const Box& box, Corner previous, Corner moved,
                      std::span<const FollowerBox> followers,
                      std::span<const SolidBoundary> solids) {
    // While the sprite itself still reaches into an area, its followers may sink in with it.
    const Box sprite_before{previous.x, previous.y, box.width, box.height};
    for (const FollowerBox& f : followers) {
        // Each follower starts from the corner that earlier followers have already held back, so
        // their corrections add up.
        Corner at{corner.x + f.x, corner.y + f.y};
        const Corner was{previous.x + f.x, previous.y + f.y};
        const Corner start = at;
        for (const SolidBoundary& solid : solids) {
            if (!solid.holds(f.layer)) continue;
            const Boundary& b = *solid.boundary;
            if (b.enclosure)
                at = resolve_enclosure({at.x, at.y, f.width, f.height}, solid.area).corner;
            else if (b.slope)
                at = resolve_slope(was, at, f.width, f.height, solid.area, *b.slope).corner;
            else
                at = resolve_solid_area(was, at, f.width, f.height, solid.area, true, sprite_before)
                         .corner;
        }
        // What the first pass let in deeper than before is pushed out along the shallower axis.
        const double fdx = start.x - was.x, fdy = start.y - was.y;
        for (const SolidBoundary& solid : solids) {
            if (solid.boundary->enclosure || !solid.holds(f.layer)) continue;
            const Area& area = solid.area;
            const Box now{at.x, at.y, f.width, f.height};
            const double ox = overlap_x(now, area), oy = overlap_y(now, area);
            if (!(ox > 0 && oy > 0)) continue;
            const Box then{was.x, was.y, f.width, f.height};
            // An overlap that was there before and has not grown is tolerated: 4 by 10 shrinking
            // to 4 by 8 stays, while growing to 6 by 10 is pushed out.
            if (box_overlaps_area(then, area) &&
                !(overlap_x(then, area) * overlap_y(then, area) < ox * oy))
                continue;
            // The smaller overlap gives the axis, and a tie goes to x. With overlaps 3 and 8,
            // rightward motion, an area starting at 100 and a width of 16, the follower lands at
            // 84.
            if (oy >= ox) {
                if (fdx > 0)
                    at.x = std::floor(area.left - f.width);
                else if (fdx < 0)
                    at.x = std::floor(area.right);
            } else if (fdy > 0) {
                at.y = std::floor(area.top - f.height);
            } else if (fdy < 0) {
                at.y = std::floor(area.bottom);
            }
        }
        // Taking the offset off again turns the follower's corner into the sprite's: a follower 10
        // to the right that was held at 57 asks for 47.
        corner.x = held_back(corner.x, at.x - f.x, moved.x);
        corner.y = held_back(corner.y, at.y - f.y, moved.y);
    }
    return corner;
}

void boundary_response(SpriteRecord& s, Corner before, std::span<const BoundaryHit> hits,
                       std::span<const Boundary> boundaries) {
    for (const BoundaryHit& hit : hits)
        if (hit.side == Side::Slope) {
            // Pushed along a slope, the reference point goes with the sprite.
            s.base_x += s.x - before.x;
            s.base_y += s.y - before.y;
            // The shift covers the whole correction, so a second slope hit must not add it again.
            break;
        }
    if (!s.restitution) {
        stop(s, before);
    } else {
        // The first hit of each kind acts and later ones are ignored, because bounce already
        // compares `before` with the final position.
        bool x_done = false, y_done = false, slope_done = false;
        for (const BoundaryHit& hit : hits) {
            if (horizontal(hit.side) && !x_done) {
                x_done = true;
                bounce(s, before, true, false);
            } else if (vertical(hit.side) && !y_done) {
                y_done = true;
                bounce(s, before, false, true);
            } else if (hit.side == Side::Slope && !slope_done) {
                slope_done = true;
                const Boundary* named = first_named(boundaries, hit.boundary->name);
                if (named && named->slope) bounce_off_slope(s, *named);
            }
        }
    }
    recompute_velocity(s);
}

void sprite_against_sprites(SpriteRecord& s, std::uint16_t id, Corner previous, FrameSize frame,
                            std::span<const TaggedBox> boxes) {
    const Box own = sprite_box(s, frame);
    const Corner start{s.x, s.y};
    bool met_x = false, met_y = false;
    for (const TaggedBox& other : boxes) {
        // The tag check comes last, so it runs only for other sprites whose boxes overlap.
        if (other.id == id || !boxes_overlap(own, other.box) || !solid_against(s, other.tag))
            continue;
        const Resolution r = resolve_solid_area(previous, {s.x, s.y}, own.width, own.height,
                                                area_of(other.box), false, std::nullopt);
        // Written back at once, so the next box is resolved from the corrected position.
        s.x = r.corner.x;
        s.y = r.corner.y;
        for (const Side side : r.sides()) (horizontal(side) ? met_x : met_y) = true;
    }
    // Without contact vx and vy keep their values instead of being replaced by the bare sums.
    if (!met_x && !met_y) return;
    if (s.restitution)
        bounce(s, start, met_x, met_y);
    else
        stop(s, start);
    recompute_velocity(s);
}

}  // namespace velto::core
