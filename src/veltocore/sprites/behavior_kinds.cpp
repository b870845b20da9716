// The per-step rules of the 22 behaviour kinds. Every time is counted in steps: n is the
// instance's step count before this step, 0 on the first. Parameters are read by key on every
// step, a missing key reading as its kind's default.
#include "veltocore/sprites/behavior_kinds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace velto::core {
namespace {

namespace cmd = gfxproto::behavior;
using K = ParamKey;

// Set by a looping tween at the end of its cycle; the caller's count of the step wraps it to 0.
constexpr std::uint64_t kRestartCycle = std::numeric_limits<std::uint64_t>::max();
// The step rate an animation's frame rate is measured against.
constexpr double kStepsPerSecond = 60.0;
// Seeking ends, and paths and orbits start in place, within this many pixels.
constexpr double kArrivalReach = 1.0;

// The larger of a value and its floor; a value that is not a number gives the floor.
double at_least(double value, double floor) {
    return value > floor ? value : floor;
}

// A count of steps from a number of at least 1, truncated; beyond the range, the largest count.
std::uint64_t whole_steps(double steps) {
    constexpr double kTwoTo64 = 18446744073709551616.0;
    // Negated so that NaN and infinity also take this branch; converting a double outside the
    // range of the integer type is undefined.
    if (!(steps < kTwoTo64)) return std::numeric_limits<std::uint64_t>::max();
    // A number such as 0.3 gives 1, never 0, because callers use the result as a divisor in n %
    // steps.
    return steps >= 1 ? static_cast<std::uint64_t>(steps) : 1;
}

double distance(double x1, double y1, double x2, double y2) {
    return std::hypot(x2 - x1, y2 - y1);
}

// Built afresh for each step with one operator() per command kind. What must last until the next
// tick goes into b or s. n is a copy, so changing b.step_count in end_cycle does not alter the
// step being worked out.
struct KindStep {
    SpriteRecord& s;
    BehaviorInstance& b;
    const SpritePositions& positions;
    std::string_view name;
    SpriteRandom& random;
    std::uint64_t n;

    using Event = std::optional<std::uint32_t>;

    // True again after a looping tween wraps its count to 0, so first-step work in a looping kind
    // needs its own guard against running once per cycle.
    [[nodiscard]] bool first() const { return n == 0; }
    [[nodiscard]] double param(K key) const { return b.params.get(key); }
    // Moves the sprite and its reference point together.
    void place(double x, double y) {
        // The base moves too because Oscillate swings around it and Orbit may use it as its
        // centre; left behind, it would pull the sprite back.
        s.x = s.base_x = x;
        s.y = s.base_y = y;
    }
    // Only records the goal. The sprite starts towards it on the next step, in seeking(), which
    // also needs seek_first_speed, so callers check that first.
    void seek(double x, double y) {
        b.seeking = true;
        b.seek_target = gfxproto::PointF64{x, y};
    }

    // ---- tweens
    // The fraction of the cycle reached, the duration being at least one step.
    [[nodiscard]] double fraction() const {
        // With duration 4, steps 0 to 4 give 0, 0.25, 0.5, 0.75 and 1: a cycle takes five steps
        // and shows both end values.
        const double duration = at_least(param(K::duration), 1);
        const double t = static_cast<double>(n) / duration;
        return t < 1 ? t : 1;
    }
    [[nodiscard]] bool cycle_ends() const {
        return static_cast<double>(n) >= at_least(param(K::duration), 1);
    }
    // Looping relies on the caller adding 1 after the step: the largest unsigned count then wraps
    // to 0, and the next step starts the cycle again.
    void end_cycle(bool loop) {
        if (loop)
            b.step_count = kRestartCycle;
        else
            b.finished = true;
    }
    [[nodiscard]] double tween(K from, K to) const {
        return param(from) + (param(to) - param(from)) * fraction();
    }

    Event operator()(const cmd::Animate& c) {
        // Reports a frame only when it differs from the last one shown. last_frame is stored
        // before the event test, so with 3 as an event frame, 3, 3, 5, 3 reports twice: at the
        // first 3 and at the last.
        auto announce = [&](std::int32_t frame) -> Event {
            if (b.last_frame == frame) return std::nullopt;
            b.last_frame = frame;
            if (std::find(b.event_frames.begin(), b.event_frames.end(), frame) ==
                b.event_frames.end())
                return std::nullopt;
            return static_cast<std::uint32_t>(frame);
        };
        if (first()) {
            s.image = c.image;
            if (c.frames.empty()) return std::nullopt;
            s.frame = static_cast<std::uint32_t>(c.frames.front());
            b.frame_index = 0;
            return announce(c.frames.front());
        }
        const double rate = param(K::framerate);
        // A frame rate of 24 gives 60 / 24 = 2.5, rounded to 3 steps per frame. A rate above 120
        // rounds to 0, which whole_steps raises to 1; a rate of 0, negative or NaN changes frame
        // every 60 steps.
        const std::uint64_t steps = rate > 0 ? whole_steps(std::round(kStepsPerSecond / rate))
                                             : static_cast<std::uint64_t>(kStepsPerSecond);
        if (n % steps != 0) return std::nullopt;
        // Wrapping comes before the test for an empty list, so cycle_done is set even without
        // frames; the index is used only after that test.
        if (++b.frame_index >= c.frames.size()) {
            b.cycle_done = true;
            b.frame_index = 0;
        }
        if (c.frames.empty()) return std::nullopt;
        const std::int32_t frame = c.frames[b.frame_index];
        s.frame = static_cast<std::uint32_t>(frame);
        return announce(frame);
    }

    Event operator()(const cmd::Move& c) {
        const double dx = param(K::x), dy = param(K::y);
        // Each axis is handled on its own: a relative one adds its amount on every step, an
        // absolute one is set on the first step and then left to other behaviours.
        if (!c.absolute_x) {
            s.x += dx;
            s.base_x += dx;
        } else if (first()) {
            s.x = s.base_x = dx;
        }
        if (!c.absolute_y) {
            s.y += dy;
            s.base_y += dy;
        } else if (first()) {
            s.y = s.base_y = dy;
        }
        return std::nullopt;
    }

    Event operator()(const cmd::Velocity&) {
        // Added, not assigned, so several velocities on one sprite sum up.
        s.step_vx += param(K::vx);
        s.step_vy += param(K::vy);
        return std::nullopt;
    }

    // Its factors are taken when it is attached; collisions use them.
    Event operator()(const cmd::Bounce&) { return std::nullopt; }

    Event operator()(const cmd::Friction&) {
        // The factor applies on every step: a friction of 0.1 takes an inertia of 10 to 9, then
        // 8.1.
        s.inertia_vx *= 1 - param(K::x_friction);
        s.inertia_vy *= 1 - param(K::y_friction);
        return std::nullopt;
    }

    void push(double ax, double ay) {
        // The limit holds the resulting inertia, not the amount added: 4 plus 3 under a limit of 5
        // gives 5. Each axis has its own limit.
        s.inertia_vx = limited(s.inertia_vx + ax, s.max_ax);
        s.inertia_vy = limited(s.inertia_vy + ay, s.max_ay);
    }
    Event operator()(const cmd::Acceleration&) {
        push(param(K::dx), param(K::dy));
        return std::nullopt;
    }
    Event operator()(const cmd::Impulse&) {
        if (first()) push(param(K::ix), param(K::iy));
        return std::nullopt;
    }

    Event operator()(const cmd::Stop&) {
        if (first()) s.vx = s.vy = s.step_vx = s.step_vy = s.inertia_vx = s.inertia_vy = 0;
        return std::nullopt;
    }

    Event operator()(const cmd::Path& c) {
        // Capping the count at a quarter of the int32 range keeps i + direction + count in after()
        // from overflowing.
        const auto count = static_cast<std::int32_t>(
            std::min<std::size_t>(c.points.size(), std::numeric_limits<std::int32_t>::max() / 4));
        if (count < 2) return std::nullopt;
        auto waypoint = [&](std::int32_t i) {
            const gfxproto::PointF64& p = c.points[static_cast<std::size_t>(i)];
            if (c.absolute) return p;
            const gfxproto::PointF64 origin = b.path_origin.value_or(gfxproto::PointF64{});
            return gfxproto::PointF64{origin.x + p.x, origin.y + p.y};
        };
        auto after = [&](std::int32_t i, std::int32_t direction) {
            // Adding count keeps the remainder from going negative: with 4 points, going back from
            // 0 gives (0 - 1 + 4) % 4 = 3.
            return (i + direction + count) % count;
        };
        if (c.absolute && first()) {
            const gfxproto::PointF64 start = waypoint(0);
            // Without a seek speed the sprite jumps to the first point. With one it travels there
            // first, unless it is already within reach, in which case the path starts in this same
            // step.
            if (!b.seek_first_speed) {
                place(start.x, start.y);
            } else if (distance(s.x, s.y, start.x, start.y) > kArrivalReach) {
                seek(start.x, start.y);
                return std::nullopt;
            }
        }
        // Taken once and kept, so that the path's own movement does not shift the points it is
        // measured from.
        if (!c.absolute && !b.path_origin) b.path_origin = gfxproto::PointF64{s.x, s.y};
        if (b.path_done) return std::nullopt;

        const auto i =
            static_cast<std::int32_t>(b.segment_index % static_cast<std::uint64_t>(count));
        const std::int32_t direction = b.direction;
        const std::int32_t j = after(i, direction);
        const gfxproto::PointF64 from = waypoint(i), to = waypoint(j);
        const double length = distance(from.x, from.y, to.x, to.y);
        // Progress is a fraction of the segment: a speed of 5 over 50 pixels adds 0.1 per step.
        // Two equal points have length 0 and count as passed at once, which avoids dividing by
        // zero.
        if (length > 0)
            b.segment_progress += param(K::speed) / length;
        else
            b.segment_progress = 1;
        if (b.segment_progress >= 1) {
            const bool at_end = (direction > 0 && j == count - 1) || (direction < 0 && j == 0);
            std::int32_t next = j;
            if (at_end) {
                if (c.pingpong) {
                    // next stays at the end point and only the direction turns: arriving at point
                    // 2 of 0, 1, 2 leaves index 2 with direction -1, so the next segment runs from
                    // 2 to 1.
                    b.direction = -direction;
                } else if (c.loop) {
                    // The index jumps from the last point to the first, so the segment joining
                    // them is not walked.
                    next = direction > 0 ? 0 : count - 1;
                } else {
                    // The sprite rests exactly on the last point, and path_done makes later steps
                    // return before they place it, leaving it free for other behaviours.
                    b.segment_index = static_cast<std::uint64_t>(j);
                    b.segment_progress = 0;
                    b.path_done = true;
                    place(to.x, to.y);
                    return std::nullopt;
                }
            }
            // At most one waypoint per step, however far the speed would carry it. Taken off in
            // one go: subtracting 1 at a time never ends for an infinite progress.
            const double p = b.segment_progress;
            b.segment_progress = std::isfinite(p) ? p - std::floor(p) : 0;
            b.segment_index = static_cast<std::uint64_t>(next);
        }
        const auto at = static_cast<std::int32_t>(b.segment_index);
        // Reads b.direction again, not the local copy, because a ping-pong turn may just have
        // changed it.
        const gfxproto::PointF64 a = waypoint(at), z = waypoint(after(at, b.direction));
        place(a.x + (z.x - a.x) * b.segment_progress, a.y + (z.y - a.y) * b.segment_progress);
        return std::nullopt;
    }

    Event operator()(const cmd::Alpha& c) {
        s.alpha = tween(K::from, K::to);
        if (cycle_ends()) end_cycle(c.loop);
        return std::nullopt;
    }

    Event operator()(const cmd::Scale& c) {
        s.scale_x = tween(K::from_x, K::to_x);
        s.scale_y = tween(K::from_y, K::to_y);
        if (cycle_ends()) end_cycle(c.loop);
        return std::nullopt;
    }

    Event operator()(const cmd::Rotate& c) {
        // Without a start value it turns on from wherever the sprite stands.
        if (first() && !b.params.has(K::from)) {
            // A sprite standing at 30 with a target of 90 turns from 30 to 120. Storing the start
            // also keeps a restarted cycle from doing this again.
            b.params.set(K::from, s.rotation);
            b.params.set(K::to, param(K::to) + s.rotation);
        }
        s.rotation = tween(K::from, K::to);
        if (c.origin) {
            s.rotate_origin_x = c.origin->x;
            s.rotate_origin_y = c.origin->y;
        }
        if (!cycle_ends()) return std::nullopt;
        if (c.loop && !c.from) {
            // The turn is worked out before the start is overwritten. Each cycle goes on from
            // where the last ended: 30 to 120, then 120 to 210.
            const double turn = param(K::to) - param(K::from);
            b.params.set(K::from, s.rotation);
            b.params.set(K::to, s.rotation + turn);
        }
        end_cycle(c.loop);
        return std::nullopt;
    }

    Event operator()(const cmd::FlipX& c) {
        if (first()) s.flip_x = c.on;
        return std::nullopt;
    }
    Event operator()(const cmd::FlipY& c) {
        if (first()) s.flip_y = c.on;
        return std::nullopt;
    }

    Event operator()(const cmd::Follow& c) {
        const auto target = positions.find(c.target);
        if (!target) return std::nullopt;
        const double dx = target->first - s.x, dy = target->second - s.y;
        const double d = std::hypot(dx, dy);
        const double keep = param(K::distance);
        if (first() && b.seek_first_speed && d > kArrivalReach) {
            // The goal lies `keep` pixels short of the target on the line to it: with the target
            // 100 pixels away and a distance of 20, the sprite seeks a point 80 pixels on.
            seek(target->first - dx / d * keep, target->second - dy / d * keep);
            return std::nullopt;
        }
        // A sprite already within the distance stays put and is not pushed away; d > 0 guards the
        // division below.
        if (d > 0 && d > keep) {
            const double speed = param(K::speed);
            // The last step is cut short so the sprite stops at the distance: from 100 away,
            // keeping 20 at speed 50, it moves 50 and then 30.
            const double step = speed < d - keep ? speed : d - keep;  // a speed of NaN: all
            s.x += dx / d * step;
            s.y += dy / d * step;
        }
        s.base_x = s.x;
        s.base_y = s.y;
        return std::nullopt;
    }

    Event operator()(const cmd::Orbit& c) {
        double cx = 0, cy = 0;
        if (c.center_sprite) {
            const auto centre = positions.find(*c.center_sprite);
            if (!centre) return std::nullopt;
            std::tie(cx, cy) = *centre;
        } else {
            cx = c.center_x.value_or(s.base_x);
            cy = c.center_y.value_or(s.base_y);
        }
        const double radius = param(K::distance);
        if (first()) {
            b.angle = b.params.has(K::start_angle)
                          ? param(K::start_angle) * std::numbers::pi / 180.0
                          : std::atan2(s.y - cy, s.x - cx);
            if (b.seek_first_speed) {
                const double sx = cx + radius * std::cos(b.angle);
                const double sy = cy + radius * std::sin(b.angle);
                if (distance(s.x, s.y, sx, sy) > kArrivalReach) {
                    seek(sx, sy);
                    return std::nullopt;
                }
            }
        }
        // Circling counts from the step it began on, after any seeking.
        if (b.seek_first_speed && !b.orbit_start_step) b.orbit_start_step = n;
        const std::uint64_t started = b.orbit_start_step.value_or(0);
        const double e = static_cast<double>(n > started ? n - started : 0);
        // The angle grows by speed / 100 radians per step: a speed of 5 turns 0.05.
        const double turn = param(K::speed) * e * 0.01;
        const double a = c.clockwise ? b.angle + turn : b.angle - turn;
        const double shrink = 1 - param(K::decay) * e * 0.001;
        // Held at 0, since a negative radius would put the sprite on the opposite side. A decay of
        // 2 reaches the centre after 500 steps.
        const double r = radius * (shrink > 0 ? shrink : 0);
        // The base is left alone: it is the default centre, and moving it would make the orbit
        // drift.
        s.x = cx + r * std::cos(a);
        s.y = cy + r * std::sin(a);
        return std::nullopt;
    }

    Event operator()(const cmd::Oscillate&) {
        if (first()) {
            // The decay works on these copies, so the configured amplitudes stay as they were
            // given.
            b.params.set(K::current_amp_x, param(K::amp_x));
            b.params.set(K::current_amp_y, param(K::amp_y));
        }
        const double ax = param(K::current_amp_x), ay = param(K::current_amp_y);
        if (ax <= 0 && ay <= 0) return std::nullopt;
        const double swing = std::sin(param(K::speed) * static_cast<double>(n) + b.angle);
        // Measured from the base, so swings do not add up, and a Move that shifts the base carries
        // the swing along.
        s.x = s.base_x + ax * swing;
        s.y = s.base_y + ay * swing;
        const double decay = param(K::decay);
        if (decay > 0) {
            b.params.set(K::current_amp_x, at_least(ax - decay, 0));
            b.params.set(K::current_amp_y, at_least(ay - decay, 0));
        }
        return std::nullopt;
    }

    Event operator()(const cmd::Shake&) {
        // The previous offset comes off first, so the sprite trembles around its place instead of
        // wandering. Going from an offset of 3 to -2 moves it by -5.
        s.x -= b.shake_offset_x;
        s.y -= b.shake_offset_y;
        const double u1 = random.next_f64();
        const double u2 = random.next_f64();
        const double amplitude = param(K::amplitude);
        // With amplitude 4, a draw of 0.75 gives an offset of 2 and a draw of 0.5 gives none.
        b.shake_offset_x = (u1 - 0.5) * 2 * amplitude;
        b.shake_offset_y = (u2 - 0.5) * 2 * amplitude;
        s.x += b.shake_offset_x;
        s.y += b.shake_offset_y;
        return std::nullopt;
    }

    Event operator()(const cmd::Blink&) {
        // The first step hides the sprite; then it turns every `rate` steps.
        if (n % whole_steps(at_least(param(K::rate), 1)) == 0) {
            // Toggles its own flag, not s.visible, so another change of visibility does not upset
            // the rhythm.
            b.blink_on = !b.blink_on;
            s.visible = b.blink_on;
        }
        return std::nullopt;
    }

    Event operator()(const cmd::Image& c) {
        if (!first()) return std::nullopt;
        s.image = c.image;
        if (c.frame) s.frame = static_cast<std::uint32_t>(*c.frame);
        return std::nullopt;
    }

    Event operator()(const cmd::Origin&) {
        if (first()) {
            s.origin_x = param(K::x);
            s.origin_y = param(K::y);
        }
        return std::nullopt;
    }

    Event operator()(const cmd::Shader& c) {
        // A shader the sprite already has is neither queued again nor recorded under this
        // behaviour's name; this also covers the first step of each restarted cycle.
        if (first() && !s.shaders.contains(c.shader)) {
            s.shaders.emplace(c.shader);
            s.pending_shader_attachments.push_back(
                {c.shader, c.param.value_or(std::string()), static_cast<float>(param(K::from))});
            auto owned = s.behavior_shaders.find(name);
            if (owned == s.behavior_shaders.end())
                owned = s.behavior_shaders
                            .emplace(std::string(name), std::set<std::string, std::less<>>{})
                            .first;
            owned->second.emplace(c.shader);
        }
        if (!c.param) {
            b.finished = true;  // attached, nothing to tween
            return std::nullopt;
        }
        s.pending_shader_params.push_back(
            {c.shader, *c.param, static_cast<float>(tween(K::from, K::to))});
        if (cycle_ends()) end_cycle(c.loop);
        return std::nullopt;
    }

    // Seeking the first point of a path, follow or orbit owns the step until it arrives; on
    // arrival the kind acts in the same step.
    [[nodiscard]] bool seeking() {
        if (!b.seeking || !b.seek_first_speed || !b.seek_target) return false;
        const double speed = *b.seek_first_speed;
        const gfxproto::PointF64 target = *b.seek_target;
        const double dx = target.x - s.x, dy = target.y - s.y;
        const double d = std::hypot(dx, dy);
        // Arriving once the speed covers the distance avoids overshooting: 20 pixels at speed 8
        // leave 12, then 4, and the third step lands on the target.
        if (speed >= d) {
            b.seeking = false;
            b.segment_index = 0;
            b.segment_progress = 0;
            place(target.x, target.y);
            return false;
        }
        if (d > 0) place(s.x + dx / d * speed, s.y + dy / d * speed);
        return true;
    }
};

}  // namespace

void SpritePositions::clear() {
    ids_.clear();
    positions_.clear();
}

void SpritePositions::reserve(std::size_t count) {
    ids_.reserve(count);
    positions_.reserve(count);
}

void SpritePositions::add(std::uint16_t id, double x, double y) {
    // Both vectors grow together, so an id and its position share one index.
    ids_.push_back(id);
    positions_.emplace_back(x, y);
}

std::optional<std::pair<double, double>> SpritePositions::find(std::uint16_t id) const {
    const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    // The search gives the first id not below the one wanted: looking for 6 among 2, 5, 9 stops at
    // 9, hence the equality test.
    if (at == ids_.end() || *at != id) return std::nullopt;
    return positions_[static_cast<std::size_t>(at - ids_.begin())];
}

double limited(double value, const std::optional<double>& limit) {
    // Written as a negated >= so that a NaN limit counts as no limit; a limit of 0 does hold the
    // value to 0.
    if (!limit || !(*limit >= 0)) return value;
    if (value > *limit) return *limit;
    if (value < -*limit) return -*limit;
    return value;
}

std::optional<std::uint32_t> apply_behavior_step(SpriteRecord& sprite, BehaviorInstance& instance,
                                                 const SpritePositions& positions,
                                                 std::string_view name, SpriteRandom& random) {
    KindStep step{sprite, instance, positions, name, random, instance.step_count};
    // Must come before the visit: while the sprite is still on its way, the kind's own rule must
    // not move it as well.
    if (step.seeking()) return std::nullopt;
    return std::visit(step, instance.command.as_variant());
}

}  // namespace velto::core
