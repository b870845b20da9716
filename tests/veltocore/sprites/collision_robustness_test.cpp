// Random boxes, areas, slopes, velocities and behaviours through the collision routines and the
// behaviour step, NaN and infinities included. Run under the asan preset to catch undefined
// behaviour: nothing may crash, finite input may give no NaN, and every side is one of five.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "veltocore/sprites/collision_geometry.hpp"
#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

namespace vv = gfxproto::variant_value;
namespace cmd = gfxproto::behavior;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Names rather than enum values, because a boundary contact carries its side as text and can be
// looked up here directly.
const std::set<std::string> kSides = {"LEFT", "RIGHT", "TOP", "BOTTOM", "SLOPE"};

// Draws game-sized numbers, often whole or half pixels so that edges meet exactly; a hostile
// source mixes in NaN, infinities and huge values.
struct Numbers {
    // Every draw goes through this one seeded source, and the world code is handed the same one.
    // Adding or removing a draw therefore changes everything drawn after it for that seed.
    SpriteRandom random;
    bool hostile = false;

    // Gives 0 to n - 1. n must not be 0, since a remainder by zero is undefined.
    std::uint64_t below(std::uint64_t n) { return random.next_u64() % n; }
    // Flooring can take the result below low: with a range of 0.25 to 3, a drawn 0.4 becomes 0 in
    // both rounding cases. Scales of 0 reach the world this way even in finite runs.
    double finite(double low, double high) {
        const double v = low + random.next_f64() * (high - low);
        switch (below(3)) {
            case 0:
                return std::floor(v);
            case 1:
                return std::floor(v * 2) / 2;
            default:
                return v;
        }
    }
    double value(double low, double high) {
        // About one value in four is odd in a hostile source. A finite source stops at the first
        // test and spends no draw on it.
        if (hostile && below(4) == 0) {
            // 1e300 is finite by itself, but its square overflows to infinity. -0.0 compares equal
            // to 0 while keeping its sign.
            const double odd[] = {kNaN, kInfinity, -kInfinity, 1e300, -1e300, -0.0};
            return odd[below(std::size(odd))];
        }
        return finite(low, high);
    }
    // Finite sizes may be 0. Hostile ones may also be negative, infinite or NaN, so the routines
    // meet boxes that have no real extent.
    Box box() { return {value(-300, 300), value(-300, 300), value(0, 120), value(0, 120)}; }
    // The corners are drawn in no order and go through area_of, which sorts them. The routines are
    // thus fed areas in the form they get from a real boundary.
    Area area() {
        Boundary b{"",
                   std::nullopt,
                   value(-300, 300),
                   value(-300, 300),
                   value(-300, 300),
                   value(-300, 300),
                   false,
                   false,
                   std::nullopt};
        return area_of(b);
    }
    Corner corner() { return {value(-300, 300), value(-300, 300)}; }
    // The cast relies on the four directions having the values 0 to 3.
    SlopeDirection direction() { return static_cast<SlopeDirection>(below(4)); }
    gfxproto::VariantValue number(double low, double high) { return vv::Fixed{value(low, high)}; }
};

bool finite(Corner c) {
    return std::isfinite(c.x) && std::isfinite(c.y);
}

void check(const Resolution& r, bool finite_input, const char* routine) {
    // Four is reachable: a box both wider and taller than an enclosure meets all its sides. An
    // ASSERT in a helper leaves just the helper, so the caller's loop goes on after a failure
    // here.
    ASSERT_LE(r.side_count, 4u) << routine;
    for (const Side side : r.sides()) ASSERT_TRUE(kSides.contains(std::string(side_name(side))));
    // Hostile input may come back as NaN or infinity, so there only the sides are checked.
    if (finite_input) {
        ASSERT_TRUE(finite(r.corner)) << routine;
    }
}

void run_routines(Numbers& n, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        const Box box = n.box();
        const Area area = n.area();
        const Corner previous = n.corner();
        // Often close to the previous corner, as motion within a tick is.
        const Corner current =
            n.below(2) ? Corner{previous.x + n.value(-12, 12), previous.y + n.value(-12, 12)}
                       : n.corner();
        const std::optional<Box> other = n.below(2) ? std::optional(n.box()) : std::nullopt;
        const SlopeDirection direction = n.direction();
        const bool finite_input = !n.hostile;
        check(resolve_enclosure(box, area), finite_input, "enclosure");
        check(resolve_solid_area(previous, current, box.width, box.height, area, n.below(2) == 0,
                                 other),
              finite_input, "solid area");
        // What the broad test rules out, the routines leave alone.
        if (!may_meet(previous, current, box.width, box.height, area)) {
            // The broad test knows nothing of the inside flag, so its "cannot meet" has to hold
            // for both values.
            for (const bool was_inside : {false, true}) {
                const Resolution r = resolve_solid_area(previous, current, box.width, box.height,
                                                        area, was_inside, other);
                ASSERT_EQ(r.side_count, 0u);
                // An exact comparison: not even rounding may touch the corner. A NaN corner would
                // fail it, so may_meet has to answer true for one in hostile rounds.
                ASSERT_TRUE(r.corner.x == current.x && r.corner.y == current.y);
            }
            ASSERT_EQ(
                resolve_slope(previous, current, box.width, box.height, area, direction).side_count,
                0u);
        }
        check(resolve_slope(previous, current, box.width, box.height, area, direction),
              finite_input, "slope");
        const double depth = slope_penetration(box, area, direction);
        // Written as "not below zero" so that a NaN depth from hostile input passes; finite input
        // gets the stricter check next.
        ASSERT_FALSE(depth < 0);
        if (finite_input) {
            ASSERT_TRUE(std::isfinite(depth));
        }
        // The side of least penetration is asked for only where box and area overlap, since
        // without an overlap there is no depth to compare.
        if (box_overlaps_area(box, area)) {
            ASSERT_TRUE(kSides.contains(std::string(side_name(least_penetration_side(box, area)))));
        }
    }
}

// One command of every kind, with drawn numbers.
gfxproto::BehaviorCmd any_command(Numbers& n, std::uint16_t sprites) {
    // The range runs two past the last created id: with 10 sprites, 10 and 11 can come up and
    // belong to none of them. A sprite may also be drawn as its own target.
    auto target = [&] { return static_cast<std::uint16_t>(n.below(sprites + 2)); };
    auto maybe = [&](double low, double high) -> std::optional<gfxproto::VariantValue> {
        if (n.below(2)) return std::nullopt;
        return n.number(low, high);
    };
    // Zero to four points, so empty and single-point paths occur as well.
    std::vector<gfxproto::PointF64> points;
    for (std::uint64_t i = n.below(5); i > 0; --i)
        points.push_back({n.value(-200, 200), n.value(-200, 200)});
    // The default branch stands for the last kind. A kind added to BehaviorCmd needs a case here,
    // otherwise its number falls through to Shader and the new kind is never stepped. Many ranges
    // reach below zero or above one, such as friction from -0.5 to 1.5, so the step also gets
    // values that a game would hardly use.
    switch (n.below(gfxproto::BehaviorCmd::kind_count)) {
        case 0:
            return cmd::Animate{"RUN", {1, 2, 2, 3}, {2}, n.number(-30, 120)};
        case 1:
            return cmd::Move{n.number(-3, 3), n.number(-3, 3), n.below(2) == 0, n.below(2) == 0};
        case 2:
            return cmd::Velocity{n.number(-8, 8), n.number(-8, 8)};
        case 3:
            return cmd::Bounce{n.number(0, 1.5), n.number(0, 1.5)};
        case 4:
            return cmd::Friction{n.number(-0.5, 1.5), n.number(-0.5, 1.5)};
        case 5:
            return cmd::Acceleration{n.number(-1, 1), n.number(-1, 1)};
        case 6:
            return cmd::Impulse{n.number(-10, 10), n.number(-10, 10)};
        case 7:
            return cmd::Stop{};
        case 8:
            return cmd::Path{points,          maybe(-5, 300),  maybe(-2, 20),
                             n.below(2) == 0, n.below(2) == 0, n.below(2) == 0};
        case 9:
            return cmd::Alpha{n.number(0, 1), n.number(0, 1), n.number(-5, 30), n.below(2) == 0};
        case 10:
            return cmd::Scale{n.number(0, 3), n.number(0, 3),   n.number(0, 3),
                              n.number(0, 3), n.number(-5, 30), n.below(2) == 0};
        case 11:
            return cmd::Rotate{std::nullopt, n.number(-360, 360), n.number(-5, 30),
                               maybe(-360, 360), n.below(2) == 0};
        case 12:
            return cmd::FlipX{n.below(2) == 0};
        case 13:
            return cmd::FlipY{n.below(2) == 0};
        case 14:
            return cmd::Follow{n.number(-10, 60), maybe(-3, 10), maybe(-3, 20), target()};
        case 15:
            return cmd::Orbit{
                n.value(-200, 200), std::nullopt,
                n.number(-50, 100), maybe(-360, 360),
                maybe(-5, 5),       maybe(-2, 5),
                maybe(-2, 20),      n.below(2) ? std::optional(target()) : std::nullopt,
                n.below(2) == 0};
        case 16:
            return cmd::Oscillate{n.number(-20, 20), n.number(-20, 20), maybe(-90, 90),
                                  maybe(-1, 3),      maybe(-3, 3),      false};
        case 17:
            return cmd::Shake{n.number(-5, 5)};
        case 18:
            return cmd::Blink{n.number(-3, 20)};
        case 19:
            return cmd::Image{"HERO", std::int32_t{2}};
        case 20:
            return cmd::Origin{n.number(0, 1), n.number(0, 1)};
        default:
            return cmd::Shader{
                "GLOW",        n.below(2) ? std::optional<std::string>("p") : std::nullopt,
                maybe(0, 1),   maybe(0, 1),
                maybe(-3, 10), n.below(2) == 0};
    }
}

// The setup runs in the order of its dependencies: image size, boundaries and behaviours first,
// then the sprites that attach those behaviours by name, then particles, and the ticks last.
void run_world(Numbers& n, int ticks) {
    SpriteWorld world;
    world.register_image_size("HERO", 24, 40);
    const std::uint16_t sprites = static_cast<std::uint16_t>(10 + n.below(30));
    for (int b = 0; b < 12; ++b) {
        // About one boundary in six is an enclosure. A slope is drawn only for the others, so the
        // two never come together.
        const bool enclosure = n.below(6) == 0;
        world.add_boundary(
            {n.below(3) ? "wall" : "ramp",
             n.below(4) ? std::nullopt : std::optional<std::uint32_t>(n.below(3)),
             n.value(-300, 300), n.value(-300, 300), n.value(-300, 300), n.value(-300, 300),
             n.below(5) != 0, enclosure,
             !enclosure && n.below(3) == 0 ? std::optional(n.direction()) : std::nullopt});
    }
    for (int d = 0; d < 12; ++d) {
        std::vector<gfxproto::BehaviorCmd> commands;
        // One to three commands per behaviour, with the same kind possible more than once.
        for (std::uint64_t c = 1 + n.below(3); c > 0; --c)
            commands.push_back(any_command(n, sprites));
        world.define_behavior("b" + std::to_string(d), std::move(commands), {});
    }
    for (std::uint16_t id = 0; id < sprites; ++id) {
        world.create_sprite(id, n.value(-250, 250), n.value(-250, 250), n.below(2) ? "HERO" : "",
                            std::nullopt);
        world.edit_sprite(id, [&](SpriteRecord& s) {
            s.visible = n.below(4) != 0;
            s.solid = n.below(3) != 0;
            s.tag = n.below(2) ? "rock" : "";
            if (n.below(3) == 0) s.solid_with = {"ROCK"};
            // Parents are drawn freely: a sprite may get itself, an id that was not created, or a
            // sprite whose own parent is this one. The step has to end for such loops too.
            if (n.below(4) == 0) s.parent = static_cast<std::uint16_t>(n.below(sprites + 2));
            // Left and top come from the lower half and right and bottom from the upper half, but
            // rounding can turn a drawn 0.8 into 0, so a box may still end up inverted.
            if (n.below(4) == 0)
                s.bbox = std::array<double, 4>{n.value(0, 0.5), n.value(0, 0.5), n.value(0.5, 1),
                                               n.value(0.5, 1)};
            s.scale_x = n.value(0.25, 3);
            s.scale_y = n.value(0.25, 3);
            s.inertia_vx = n.value(-6, 6);
            s.inertia_vy = n.value(-6, 6);
            // A limit may be drawn below zero, down to -2.
            if (n.below(3) == 0) s.max_vx = n.value(-2, 6);
            if (n.below(3) == 0) s.max_ay = n.value(-2, 6);
            s.layer = static_cast<std::uint8_t>(n.below(3));
        });
        for (std::uint64_t k = n.below(3); k > 0; --k)
            (void)world.attach_behavior(id, "b" + std::to_string(n.below(12)), {}, n.random);
    }
    for (int i = 0; i < 20; ++i)
        (void)world.emit_particle(n.value(-250, 250), n.value(-250, 250), "HERO", "rock",
                                  static_cast<std::uint32_t>(n.below(8)), n.below(2) == 0, 0);

    for (int t = 0; t < ticks; ++t) {
        const BehaviorStepResult result = world.step_behaviors(n.random);
        // An expired id must already be gone from the world when the step returns.
        for (const std::uint16_t id : result.expired) ASSERT_FALSE(world.has_sprite(id));
        for (const BoundaryContact& contact : world.boundary_collisions())
            ASSERT_TRUE(kSides.contains(contact.side)) << contact.side;
        // Infinity minus infinity is NaN, so a hostile world cannot promise finite positions. Its
        // expiries and contact sides have been checked by this point.
        if (n.hostile) continue;
        for (const SpriteStateChange& change : result.state_changes) {
            ASSERT_TRUE(std::isfinite(change.entry.x) && std::isfinite(change.entry.y))
                << "tick " << t << " sprite " << change.entry.id;
            ASSERT_FALSE(std::isnan(*change.entry.alpha) || std::isnan(*change.entry.rotation));
        }
        // The state changes carry position, alpha and rotation; velocity and base position are
        // read from the sprites themselves, because a bad number there would reach a position only
        // on a later tick.
        for (const auto& [id, s] : world.clone_sprites())
            ASSERT_TRUE(std::isfinite(s.vx) && std::isfinite(s.vy) && std::isfinite(s.base_x) &&
                        std::isfinite(s.base_y))
                << "tick " << t << " sprite " << id;
    }
    (void)world.collisions();
    // The queries are run for their effect under the sanitizer and their answers dropped. The loop
    // includes ids whose sprites may have expired.
    for (std::uint16_t id = 0; id < sprites; ++id) (void)world.touching(id, "ANY", std::nullopt);
}

TEST(CollisionRobustness, RoutinesTakeAnyBoxesAndAreas) {
    for (const bool hostile : {false, true}) {
        Numbers n{SpriteRandom(hostile ? 11 : 5), hostile};
        run_routines(n, 200000);
    }
}

TEST(CollisionRobustness, StepsTakeAnyWorld) {
    // Odd seeds make finite worlds and even seeds hostile ones, 100 of each.
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        Numbers n{SpriteRandom(seed), seed % 2 == 0};
        run_world(n, 60);
        // A failed ASSERT ends run_world but not this loop. Stopping here keeps the report at the
        // first failing seed.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace velto::core
