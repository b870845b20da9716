// The behaviour step over a whole sprite world: state changes, velocities and their limits,
// followers, frame events, particle expiry, and the collisions of solid and solid_with sprites.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

namespace vv = gfxproto::variant_value;
namespace cmd = gfxproto::behavior;
using gfxproto::VariantValue;

// Used as a speed limit that must limit nothing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

VariantValue fixed(double v) {
    return vv::Fixed{v};
}

// Writes each contact as "id:boundary:side " in recorded order, so comparing the string also
// checks the order and that no further contact exists.
std::string listed(const std::vector<BoundaryContact>& contacts) {
    std::string out;
    for (const BoundaryContact& c : contacts)
        out += std::to_string(c.sprite_id) + ":" + c.boundary + ":" + c.side + " ";
    return out;
}

// Lists the ids in the order the changes were reported, which lets a test check the stepping order
// too.
std::string ids_of(const BehaviorStepResult& result) {
    std::string out;
    for (const SpriteStateChange& c : result.state_changes) out += std::to_string(c.entry.id) + " ";
    return out;
}

class BehaviorStep : public ::testing::Test {
  protected:
    // A shown sprite without an image: 32 x 32 to collisions.
    void place(std::uint16_t id, double x, double y, bool solid = false) {
        world.create_sprite(id, x, y, "", std::nullopt);
        world.set_visible(id, true);
        world.set_solid(id, solid);
    }
    // The definition has to exist before it can be attached by name. A failed ASSERT leaves just
    // this helper, not the calling test, and requires it to return void.
    void give(std::uint16_t id, const std::string& name,
              std::vector<gfxproto::BehaviorCmd> commands) {
        world.define_behavior(name, std::move(commands), {});
        ASSERT_TRUE(world.attach_behavior(id, name, {}, random));
    }
    // The sprite id is part of the behaviour's name, so giving one sprite a velocity does not
    // redefine the one another sprite uses.
    void moving(std::uint16_t id, double vx, double vy) {
        give(id, "move" + std::to_string(id), {cmd::Velocity{fixed(vx), fixed(vy)}});
    }
    void boundary(std::string name, double x1, double y1, double x2, double y2,
                  bool enclosure = false, std::optional<SlopeDirection> slope = std::nullopt,
                  std::optional<std::uint32_t> layer = std::nullopt) {
        world.add_boundary({std::move(name), layer, x1, y1, x2, y2, true, enclosure, slope});
    }
    BehaviorStepResult step() { return world.step_behaviors(random); }
    // Returns a copy of the record, so changes must go through edit_sprite. The id has to exist,
    // as the lookup result is dereferenced unchecked.
    SpriteRecord sprite(std::uint16_t id) { return *world.get_sprite(id); }
    std::pair<double, double> at(std::uint16_t id) {
        const SpriteRecord s = sprite(id);
        return {s.x, s.y};
    }
    // Returns null if the sprite was not reported. The pointer leads into the given result, so the
    // caller must keep that result in a variable while using it.
    const SpriteStateChange* change_of(const BehaviorStepResult& r, std::uint16_t id) {
        for (const SpriteStateChange& c : r.state_changes)
            if (c.entry.id == id) return &c;
        return nullptr;
    }

    SpriteWorld world;
    SpriteRandom random{3};
};

TEST_F(BehaviorStep, AnEmptyWorldStillCountsTheStep) {
    const BehaviorStepResult result = step();
    EXPECT_TRUE(result.state_changes.empty() && result.expired.empty() &&
                result.frame_events.empty());
    EXPECT_EQ(world.behavior_step_count(), 1u);
    step();
    EXPECT_EQ(world.behavior_step_count(), 2u);
}

TEST_F(BehaviorStep, EverySteppedSpriteReportsItsStateAtItsWorldPosition) {
    place(1, 10, 20);
    // Queues shader work of each sort directly on the record, to be handed over with the next
    // state change.
    world.edit_sprite(1, [](SpriteRecord& s) {
        s.frame = 4;
        s.alpha = 0.25;
        s.pending_shader_params.push_back({"GLOW", "power", 2});
        s.pending_shader_attachments.push_back({"GLOW", "power", 1});
        s.pending_shader_detachments.push_back("OLD");
    });
    place(5, 100, 100);
    moving(5, 3, 0);
    // Placed in world coordinates before it gets a parent. Attaching it then turns (105, 105) into
    // (5, 5) relative to the parent at (100, 100).
    place(2, 105, 105);
    world.set_parent(2, 5);  // 5, 5 from a parent that is stepped after it

    // Sprite 1 does nothing, yet it is reported on both ticks. Sprite 2 comes before its parent in
    // the list but already shows the parent's move of the same tick, so world positions must be
    // worked out after the movement.
    for (int tick = 1; tick <= 2; ++tick) {
        const BehaviorStepResult result = step();
        EXPECT_EQ(ids_of(result), "1 2 5 ");
        const gfxproto::SpriteState& still = change_of(result, 1)->entry;
        EXPECT_EQ(std::pair(still.x, still.y), std::pair(10.0f, 20.0f));
        EXPECT_EQ(still.texture, std::optional<std::string>(""));
        EXPECT_EQ(still.frame, std::optional<std::uint32_t>(4));
        EXPECT_EQ(still.alpha, std::optional<float>(0.25f));
        EXPECT_EQ(still.scale->x, 1.0f);
        EXPECT_TRUE(still.rotation && still.rotate_origin && still.origin);
        EXPECT_EQ(still.visible, std::optional<bool>(true));
        const gfxproto::SpriteState& child = change_of(result, 2)->entry;
        EXPECT_EQ(std::pair(child.x, child.y), std::pair(105.0f + 3 * tick, 105.0f));
    }
    EXPECT_EQ(at(2), std::pair(5.0, 5.0));  // still relative

    // The pending shader work went out with the first change, and only with it.
    world.edit_sprite(1, [](SpriteRecord& s) { s.pending_shader_params.push_back({"A", "b", 1}); });
    const BehaviorStepResult result = step();
    const SpriteStateChange* change = change_of(result, 1);
    // Only the newly queued entry is present. The earlier ones were taken off the record when they
    // were reported, and so is this one, as the check on the record shows.
    EXPECT_EQ(change->pending_shader_params, (std::vector<ShaderParamEntry>{{"A", "b", 1}}));
    EXPECT_TRUE(change->pending_shader_attachments.empty());
    EXPECT_TRUE(sprite(1).pending_shader_params.empty());
}

// Each sprite has a velocity of 3 from its behaviour plus 2 carried, 5 together. A limit of 2 cuts
// the distance moved for both sorts, but for a solid sprite vx is added up again after the
// collisions and reads 5.
TEST_F(BehaviorStep, SpeedLimitsAndTheUnlimitedRecomputeForSolidSprites) {
    struct Case {
        bool solid;
        std::optional<double> limit;
        double moved, vx;
    };
    const Case cases[] = {
        {false, 2, 2, 2},  {true, 2, 2, 5},  // after the collisions a solid sprite's is not
        {false, -1, 5, 5}, {false, kNaN, 5, 5}, {false, std::nullopt, 5, 5}, {true, 100, 5, 5},
    };
    std::uint16_t id = 0;
    for (const Case& c : cases) {
        ++id;
        // Rows 100 apart keep the 32-pixel boxes from meeting, so no collision changes the
        // numbers.
        place(id, 0, 100.0 * id, c.solid);
        moving(id, 3, 0);
        world.edit_sprite(id, [&](SpriteRecord& s) {
            s.inertia_vx = 2;
            s.max_vx = c.limit;
        });
    }
    step();
    id = 0;
    for (const Case& c : cases) {
        const SpriteRecord s = sprite(++id);
        EXPECT_EQ(s.x, c.moved) << id;
        EXPECT_EQ(s.base_x, c.moved) << id;
        EXPECT_EQ(s.vx, c.vx) << id;
    }
}

TEST_F(BehaviorStep, TheStepVelocityIsRebuiltEveryTick) {
    place(1, 0, 0);
    world.define_behavior("one", {cmd::Velocity{fixed(1), fixed(0)}}, {});
    world.define_behavior("other", {cmd::Velocity{fixed(1), fixed(0.5)}}, {});
    ASSERT_TRUE(world.attach_behavior(1, "one", {}, random));
    ASSERT_TRUE(world.attach_behavior(1, "other", {}, random));
    // The two behaviours add up to (2, 0.5) per tick, which gives (4, 1) after two ticks. If the
    // step velocity were not cleared at the start of a tick, the second tick would move further
    // than the first.
    step();
    step();
    EXPECT_EQ(at(1), std::pair(4.0, 1.0));
    (void)world.remove_behavior(1, "other");
    // With one behaviour gone the vertical part disappears at once, since nothing of the earlier
    // sum is kept.
    step();
    EXPECT_EQ(at(1), std::pair(5.0, 1.0));
    EXPECT_EQ(sprite(1).vx, 1);
}

TEST_F(BehaviorStep, SolidFollowersMoveWithTheirParentAndHoldItBack) {
    boundary("wall", 75, 0, 100, 100);
    // The parent spans 0 to 32 and stays far from the wall at 75. The follower spans 40 to 72, so
    // it has 3 pixels left of the 5 its parent wants to move.
    place(1, 0, 0, true);
    moving(1, 5, 0);
    place(2, 40, 0, true);
    world.set_parent(2, 1);
    // A follower's own behaviours run, but its frames raise nothing.
    give(2, "wave", {cmd::Animate{"HAND", {7}, {7}, fixed(60)}, cmd::Velocity{fixed(0), fixed(1)}});

    BehaviorStepResult result = step();
    EXPECT_EQ(ids_of(result), "1 2 ");  // right after its parent
    EXPECT_TRUE(result.frame_events.empty());
    // The follower reached the wall at 43, so the parent, whose own box never got there, stops
    // 40 before it; the follower keeps its place beside its parent and sinks with its own motion.
    EXPECT_EQ(at(1), std::pair(3.0, 0.0));
    EXPECT_EQ(at(2), std::pair(40.0, 1.0));
    EXPECT_EQ(change_of(result, 2)->entry.x, 43.0f);
    EXPECT_EQ(listed(world.boundary_collisions()), "");  // a follower's contact is not kept

    // Below a parent that is not solid, a solid child just moves along, through anything.
    boundary("low wall", 75, 200, 100, 300);
    // The same arrangement with a parent that is not solid: the follower does not hold it back,
    // and both move the full 5.
    place(3, 0, 200);
    moving(3, 5, 0);
    place(4, 40, 200, true);
    world.set_parent(4, 3);
    result = step();
    EXPECT_EQ(at(3), std::pair(5.0, 200.0));
    EXPECT_EQ(change_of(result, 4)->entry.x, 45.0f);  // 45 .. 77 reaches into the wall

    // A follower without its parent is never stepped.
    world.remove_sprite(3);
    result = step();
    EXPECT_EQ(change_of(result, 4), nullptr);
}

TEST_F(BehaviorStep, FrameEventsComeOncePerChangeOfFrame) {
    place(6, 0, 0);
    // At one tick per frame the five ticks show 1, 3, 3, 4, 1. The event frame is entered once, at
    // tick 1, and the repeated 3 raises nothing.
    give(6, "run", {cmd::Animate{"RUN", {1, 3, 3, 4}, {3}, fixed(60)}});
    std::string seen;
    // The loop below runs over a member of the returned result, which keeps the whole temporary
    // alive until the loop ends.
    for (int tick = 0; tick < 5; ++tick)
        for (const FrameEvent& e : step().frame_events)
            seen += std::to_string(tick) + ":" + e.image + ":" + std::to_string(e.frame) + ":" +
                    std::to_string(e.sprite_id) + " ";
    EXPECT_EQ(seen, "1:RUN:3:6 ");
}

// Lifetimes count down at the end of a tick: 3 is 2 after the first, 1 after the second, and the
// particle goes in the third. A lifetime of 0 ends with the first tick, as 1 does, and must not
// wrap around when counted down.
TEST_F(BehaviorStep, ParticlesExpireAtTheEndOfTheirLastTick) {
    const auto three = world.emit_particle(0, 0, "SPARK", "", 3, false, 0);
    const auto one = world.emit_particle(0, 0, "SPARK", "", 1, false, 0);
    const auto zero = world.emit_particle(0, 0, "SPARK", "", 0, false, 0);
    BehaviorStepResult result = step();
    EXPECT_EQ(result.expired, (std::vector<std::uint16_t>{*one, *zero}));
    // The final change is built before the sprite is removed, so a result can name a sprite the
    // world no longer has.
    EXPECT_NE(change_of(result, *one), nullptr);  // its last state is still told
    EXPECT_FALSE(world.has_sprite(*one) || world.has_sprite(*zero));
    EXPECT_TRUE(step().expired.empty());
    EXPECT_EQ(world.particle_lifetime(*three), std::optional<std::uint32_t>(1));
    result = step();
    EXPECT_EQ(result.expired, std::vector<std::uint16_t>{*three});
    EXPECT_NE(change_of(result, *three), nullptr);
    EXPECT_FALSE(world.has_sprite(*three));
    EXPECT_EQ(world.particle_lifetime(*three), std::nullopt);
}

TEST_F(BehaviorStep, SolidSpritesStopOrBounceAndTheirContactsAreRecorded) {
    struct Case {
        const char* what;
        double x;               // start; each case in a band of its own, with its own wall
        double vx, inertia_vx;  // a Velocity behaviour, carried velocity
        bool bounce;
        double end_x, end_inertia;
        std::string contacts;
    };
    // A sprite at 40 ends at 72, so moving 5 would reach 77, past the wall at 75; it is set back
    // to 75 - 32 = 43. Bouncing keeps half the speed and turns it round: 5 becomes -2.5. A sprite
    // that overlaps the wall from the start is let through to 85 without a contact, and one that
    // ends at 38 + 32 = 70 does not touch it.
    const Case cases[] = {
        {"pushed flush against its side", 40, 5, 0, false, 43, 0, "wall:LEFT "},
        {"losing the carried velocity", 40, 0, 5, false, 43, 0, "wall:LEFT "},
        {"bouncing back", 40, 0, 5, true, 43, -2.5, "wall:LEFT "},
        {"already inside", 80, 5, 0, false, 85, 0, ""},
        {"short of it", 30, 5, 3, false, 38, 3, ""},
    };
    std::uint16_t id = 0;
    for (const Case& c : cases) {
        // The increment makes the first band start at 0 while the first sprite id is 1. Bands are
        // 200 high and walls 100, so no sprite reaches a neighbour's wall.
        const double band = 200.0 * id++;
        boundary("wall", 75, band, 100, band + 100);
        place(id, c.x, band + 10, true);
        if (c.vx != 0) moving(id, c.vx, 0);
        if (c.bounce) give(id, "bounce", {cmd::Bounce{fixed(0.5), fixed(0.5)}});
        world.edit_sprite(id, [&](SpriteRecord& s) { s.inertia_vx = c.inertia_vx; });
    }
    step();
    const std::vector<BoundaryContact> contacts = world.boundary_collisions();
    id = 0;
    for (const Case& c : cases) {
        const SpriteRecord s = sprite(++id);
        EXPECT_EQ(s.x, c.end_x) << c.what;
        EXPECT_EQ(s.inertia_vx, c.end_inertia) << c.what;
        // The total velocity is added up again after the collision, so it must agree with parts
        // that the contact has changed.
        EXPECT_EQ(s.vx, s.step_vx + s.inertia_vx) << c.what;
        std::string met;
        for (const BoundaryContact& contact : contacts)
            if (contact.sprite_id == id) met += contact.boundary + ":" + contact.side + " ";
        EXPECT_EQ(met, c.contacts) << c.what;
    }
    // Side and boundary name are matched without regard to case: the recorded contact reads "LEFT"
    // and "wall".
    EXPECT_EQ(world.touching(1, "left", "WALL")->x, 43);
}

TEST_F(BehaviorStep, EnclosuresFloorsSlopesAndLayers) {
    // An enclosure holds sprites inside its edges. Both are bound to a layer, so the tiny one on
    // layer 2 must not grip sprite 1, which is on layer 1.
    boundary("room", 0, 0, 200, 100, true, std::nullopt, 1u);
    boundary("floor", 0, 100, 400, 120);
    boundary("ramp", 300, 0, 400, 100, false, SlopeDirection::NW);
    boundary("elsewhere", 0, 0, 10, 10, true, std::nullopt, 2u);
    // Its right edge is at 192 and would move to 202. The room ends at 200, which leaves x = 200 -
    // 32 = 168.
    place(1, 160, 10, true);  // runs into the room's right wall
    world.set_layer(1, 1);
    moving(1, 10, 0);
    // The bottom edge goes from 98 to 101, past the floor at 100, so the sprite is set back to y =
    // 68.
    place(2, 250, 66, true);  // falls onto the floor
    moving(2, 0, 3);
    // This sprite has no velocity. Overlapping the slope's solid half is enough to be pushed out,
    // unlike the plain wall, which leaves a sprite alone that starts inside it.
    place(3, 310, 20, true);  // inside the ramp's solid corner
    step();
    EXPECT_EQ(at(1), std::pair(168.0, 10.0));
    EXPECT_EQ(at(2), std::pair(250.0, 68.0));
    const SpriteRecord pushed = sprite(3);
    EXPECT_GT(pushed.x, 340);
    // The push has to reach the base as well, or position and base would no longer agree.
    EXPECT_EQ(std::pair(pushed.base_x, pushed.base_y), std::pair(pushed.x, pushed.y));
    EXPECT_EQ(listed(world.boundary_collisions()), "1:room:RIGHT 2:floor:TOP 3:ramp:SLOPE ");
    EXPECT_EQ(world.touching(3, "slope", std::nullopt)->name, "ramp");
    // The sprite sinks by 3 again and is set back again, so the contact is renewed on the second
    // tick.
    step();
    EXPECT_EQ(at(2), std::pair(250.0, 68.0));  // resting, it meets the floor every tick
    EXPECT_EQ(world.touching(2, "TOP", std::nullopt)->name, "floor");
}

TEST_F(BehaviorStep, SolidWithSpritesStopAtTheVisibleSpritesTheirTagsName) {
    // The right edge at 72 has 3 pixels to go before the tagged sprite at 75, so the move of 5
    // ends at 43. The obstacle is not solid either; its tag and its being visible are what count.
    place(1, 40, 0);  // not solid itself
    moving(1, 5, 0);
    world.set_solid_with(1, {"enemy"});
    place(2, 75, 0);
    world.set_tag(2, "Enemy");
    place(3, 40, 100, true);
    moving(3, 5, 0);
    // The tag is listed in another case than it is set, and names still match. What lets this
    // sprite pass is the obstacle being hidden, and being solid itself makes no difference.
    world.set_solid_with(3, {"enemy"});
    place(4, 75, 100);
    world.set_tag(4, "Enemy");
    world.set_visible(4, false);  // not an obstacle while hidden
    place(5, 40, 200);
    moving(5, 5, 0);
    // Its list names another tag, so it moves the full 5 and overlaps the enemy.
    world.set_solid_with(5, {"friend"});
    place(6, 75, 200);
    world.set_tag(6, "Enemy");
    place(7, 40, 300);  // bounces off the enemy instead of stopping
    moving(7, 5, 0);
    give(7, "bounce", {cmd::Bounce{fixed(0.5), fixed(0.5)}});
    world.set_solid_with(7, {"ENEMY"});
    place(8, 75, 300);
    world.set_tag(8, "Enemy");
    step();
    EXPECT_EQ(at(1), std::pair(43.0, 0.0));
    EXPECT_EQ(at(3), std::pair(45.0, 100.0));
    EXPECT_EQ(at(5), std::pair(45.0, 200.0));
    EXPECT_EQ(at(7), std::pair(43.0, 300.0));
    // The bounce turns the step velocity from 5 into -2.5, and the total follows. This is checked
    // after a single tick, since the next one builds the step velocity anew.
    EXPECT_EQ(sprite(7).step_vx, -2.5);
    EXPECT_EQ(sprite(7).vx, -2.5);
    // Resting against it, the sprite touches the enemy on its left side.
    EXPECT_EQ(world.touching(7, "left", std::nullopt)->name, "Enemy");
    EXPECT_EQ(listed(world.boundary_collisions()), "");  // not recorded
    // The overlap is found by tag even though sprite 5 is not solid with it: 45 + 32 = 77 reaches
    // past 75.
    EXPECT_EQ(world.first_colliding_sprite(5, "Enemy"), std::optional<std::uint16_t>(6));
}

}  // namespace
}  // namespace velto::core
