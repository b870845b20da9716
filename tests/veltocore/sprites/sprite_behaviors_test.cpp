// Attaching behaviours to sprites and detaching them: parameters, repeated attaches, saved
// oscillation phases, bounce factors, velocities, blinks and shaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

namespace vv = gfxproto::variant_value;
namespace cmd = gfxproto::behavior;
using gfxproto::VariantValue;

VariantValue fixed(double v) {
    return vv::Fixed{v};
}

class SpriteBehaviors : public ::testing::Test {
  protected:
    // Sprite 1 exists in each test, at (10, 20). Id 9 is never created and stands for an unknown
    // sprite.
    SpriteBehaviors() { world.create_sprite(1, 10, 20, "", std::nullopt); }

    bool attach(std::string_view name, const BehaviorParamValues& params = {}) {
        return world.attach_behavior(1, name, params, random);
    }
    const BehaviorInstance& first_instance(const SpriteRecord& s, const std::string& name) {
        return s.behaviors.at(name).front();
    }
    // Returns a copy, so changes made to the world later do not show in it and tests must fetch it
    // again. The sprite must exist, because the result is dereferenced unchecked.
    SpriteRecord sprite() { return *world.get_sprite(1); }

    SpriteWorld world;
    // The fixed seed makes draws repeatable between runs. No expectation names a drawn number, so
    // the generator may change without breaking these tests.
    SpriteRandom random{5};
};

// A parameter reference is resolved when the behaviour is attached: the value given with the
// attach wins, then the definition's default, then the default inside the reference. For "lift"
// these are 4, 2 and 9, so 4 is stored.
TEST_F(SpriteBehaviors, AttachingResolvesParametersAndNeverAttachesTwice) {
    EXPECT_FALSE(attach("nothing"));
    world.define_behavior("drift",
                          {cmd::Velocity{vv::ParamRef{"speed", 1}, vv::ParamRef{"lift", 9}},
                           cmd::Velocity{vv::ParamRef{"undeclared", 6}, vv::Variance{0, 0, 1}}},
                          {{"speed", 3}, {"lift", 2}});
    EXPECT_FALSE(world.attach_behavior(9, "drift", {}, random));
    // "extra" is declared nowhere and is ignored rather than refused.
    ASSERT_TRUE(attach("drift", {{"lift", 4}, {"extra", 1}}));
    SpriteRecord s = sprite();
    ASSERT_EQ(s.behaviors.at("drift").size(), 2u);
    const BehaviorParams& first = s.behaviors.at("drift")[0].params;
    const BehaviorParams& second = s.behaviors.at("drift")[1].params;
    EXPECT_EQ(first.get(ParamKey::vx), 3);   // the definition's default
    EXPECT_EQ(first.get(ParamKey::vy), 4);   // given at the attach
    EXPECT_EQ(second.get(ParamKey::vx), 6);  // the reference's own default
    // Copied out now, because first and second refer into s, which is assigned anew further down.
    // The number is random, so it can only be compared with itself later, to show that nothing was
    // drawn again.
    const double drawn = second.get(ParamKey::vy);

    // A second attach keeps the instances and their state; the name stays listed once.
    world.edit_sprite(1, [](SpriteRecord& r) { r.behaviors.at("drift")[1].step_count = 17; });
    world.define_behavior("drift", {cmd::Stop{}}, {});  // redefining changes no instance
    // True even though nothing new was attached: the result says that the definition and the
    // sprite were found.
    EXPECT_TRUE(attach("drift"));
    s = sprite();
    EXPECT_EQ(s.behavior_names, std::vector<std::string>{"drift"});
    EXPECT_EQ(s.behaviors.at("drift")[1].step_count, 17u);
    EXPECT_EQ(s.behaviors.at("drift")[1].params.get(ParamKey::vy), drawn);
    EXPECT_EQ(world.get_behavior_definition("drift")->commands.size(), 1u);

    // A definition without commands attaches a name without instances.
    world.define_behavior("idle", {}, {});
    EXPECT_TRUE(attach("idle"));
    s = sprite();
    EXPECT_EQ(s.behavior_names, (std::vector<std::string>{"drift", "idle"}));
    EXPECT_TRUE(s.behaviors.at("idle").empty());
}

// Detaching an oscillation stores its current phase, the angle plus steps times speed in radians,
// reduced to the range from 0 up to but not including 2 pi. The next attached oscillation can
// start from there, so the sway goes on without a jump.
TEST_F(SpriteBehaviors, DetachedOscillationsHandTheirPhasesToTheNextOne) {
    constexpr double kTwoPi = 2 * std::numbers::pi;
    struct Case {
        double speed_degrees;
        std::uint64_t steps;
        double angle;
        double phase;
    };
    // First case: 3 steps of 90 degrees make 270, or 3 pi / 2. Third case: 4 steps are a full
    // turn, which leaves the starting angle of 0.25. In the fourth, a million whole turns must not
    // blur the 0.5 beyond the tolerance.
    const Case cases[] = {
        {90, 3, 0, 3 * std::numbers::pi / 2},
        {-90, 1, 0, 3 * std::numbers::pi / 2},  // a negative phase is stored plus 2 pi
        {90, 4, 0.25, 0.25},
        {360, 1'000'001, 0.5, 0.5},
        {-5.7e-16, 1, 0, 0},  // a remainder just below 0 would round up to 2 pi
    };
    for (const Case& c : cases) {
        const auto speed = c.speed_degrees;
        world.define_behavior(
            "sway", {cmd::Oscillate{.amp_x = fixed(10), .amp_y = fixed(0), .speed = fixed(speed)}},
            {});
        ASSERT_TRUE(attach("sway"));
        // Sets the angle by hand because the attach has just taken over the phase saved by the
        // previous case.
        world.edit_sprite(1, [&](SpriteRecord& r) {
            BehaviorInstance& instance = r.behaviors.at("sway").front();
            instance.step_count = c.steps;
            instance.angle = c.angle;
        });
        EXPECT_EQ(world.remove_behavior(1, "sway"), std::nullopt);  // nothing to tell
        // The fallback to an empty list turns a missing one into a failed size check instead of an
        // exception.
        const std::vector<double> saved = sprite().saved_phases.value_or(std::vector<double>{});
        ASSERT_EQ(saved.size(), 1u) << speed;
        EXPECT_NEAR(saved[0], c.phase, 1e-9) << speed;
        EXPECT_GE(saved[0], 0) << speed;
        // Strictly below 2 pi. For the tiny negative speed, adding 2 pi to about -1e-17 rounds to
        // 2 pi itself, which has to be stored as 0.
        EXPECT_LT(saved[0], kTwoPi) << speed;
    }

    // Two saved phases; the next behaviour's phaseless oscillations take them in order.
    world.define_behavior(
        "pair",
        {cmd::Oscillate{.speed = fixed(90)}, cmd::Stop{}, cmd::Oscillate{.speed = fixed(180)}}, {});
    ASSERT_TRUE(attach("pair"));
    // One step each, so the saved phases are simply the speeds, 90 and 180 degrees. The Stop
    // between the two oscillations has no phase and must leave no gap in the list.
    world.edit_sprite(1, [](SpriteRecord& r) {
        for (BehaviorInstance& instance : r.behaviors.at("pair")) instance.step_count = 1;
    });
    world.remove_behavior(1, "pair");
    EXPECT_EQ(sprite().saved_phases, (std::vector<double>{std::numbers::pi / 2, std::numbers::pi}));
    world.define_behavior(
        "next",
        {cmd::Oscillate{.phase = fixed(0.5)}, cmd::Oscillate{}, cmd::Oscillate{}, cmd::Oscillate{}},
        {});
    // The oscillation with its own phase uses up no entry, so the first saved phase goes to the
    // second command and the second to the third.
    ASSERT_TRUE(attach("next"));
    SpriteRecord s = sprite();
    EXPECT_EQ(s.saved_phases, std::nullopt);
    const auto& next = s.behaviors.at("next");
    EXPECT_EQ(next[0].angle, 0.5);  // its own phase
    EXPECT_EQ(next[1].angle, std::numbers::pi / 2);
    EXPECT_EQ(next[2].angle, std::numbers::pi);
    EXPECT_EQ(next[3].angle, 0);  // the list ran out

    // Any attach takes the list; a detach without oscillations leaves a list alone.
    world.define_behavior("still", {cmd::Stop{}}, {});
    world.edit_sprite(1, [](SpriteRecord& r) { r.saved_phases = std::vector<double>{1.0}; });
    attach("still");
    EXPECT_EQ(sprite().saved_phases, std::nullopt);
    world.edit_sprite(1, [](SpriteRecord& r) { r.saved_phases = std::vector<double>{1.0}; });
    world.remove_behavior(1, "still");
    EXPECT_EQ(sprite().saved_phases, std::vector<double>{1.0});
}

// A sprite has one pair of bounce factors, although several of its behaviours may hold a Bounce.
// Attaching one overwrites the pair; removing one falls back to the latest Bounce still attached,
// or to none.
TEST_F(SpriteBehaviors, BounceFactorsFollowTheLastAttachedBounce) {
    world.define_behavior("soft", {cmd::Bounce{fixed(0.5), fixed(0.8)}}, {});
    world.define_behavior("hard", {cmd::Stop{}, cmd::Bounce{fixed(0.1), fixed(0.2)}}, {});
    world.define_behavior("plain", {cmd::Stop{}}, {});
    using Pair = std::optional<std::pair<double, double>>;
    attach("soft");
    EXPECT_EQ(sprite().restitution, Pair({0.5, 0.8}));
    attach("hard");
    // "plain" is attached last but has no Bounce, so it must not disturb the factors of "hard".
    attach("plain");
    EXPECT_EQ(sprite().restitution, Pair({0.1, 0.2}));
    // The Bounce of "hard" is its second command, so the search has to look beyond the first
    // command of a behaviour.
    world.remove_behavior(1, "hard");
    EXPECT_EQ(sprite().restitution, Pair({0.5, 0.8}));
    world.remove_behavior(1, "soft");
    EXPECT_EQ(sprite().restitution, std::nullopt);
    // Clearing every behaviour keeps the last factors.
    attach("soft");
    // Unlike removing "soft" by name, which emptied the factors above, this leaves them in place.
    world.clear_behaviors(1);
    EXPECT_EQ(sprite().restitution, Pair({0.5, 0.8}));
    EXPECT_TRUE(sprite().behaviors.empty());
}

// The answers come from the definition, before parameters are resolved or numbers drawn. An axis
// counts as still only when its velocity is a fixed zero; a random or referenced one counts as
// moving, even with a range or default of 0, since its value is not known yet.
TEST_F(SpriteBehaviors, DefinitionsSayWhetherTheyBlinkOrMove) {
    struct Case {
        const char* name;
        std::vector<gfxproto::BehaviorCmd> commands;
        bool blink, moves_x, moves_y;
    };
    // Minus zero equals zero and is still, while NaN differs from zero and so counts as moving.
    // "flash" shows that a Move, unlike a Velocity, does not count as moving an axis. "both" shows
    // that the commands of one definition add up.
    const Case cases[] = {
        {"fall", {cmd::Velocity{fixed(0), fixed(3)}}, false, false, true},
        {"negative zero", {cmd::Velocity{fixed(-0.0), fixed(0)}}, false, false, false},
        {"not a number", {cmd::Velocity{fixed(NAN), fixed(0)}}, false, true, false},
        {"random",
         {cmd::Velocity{vv::Variance{0, 0, 0}, vv::VarianceInt{0, 0, 0, false}}},
         false,
         true,
         true},
        {"referenced", {cmd::Velocity{vv::ParamRef{"v", 0}, fixed(0)}}, false, true, false},
        {"flash", {cmd::Move{fixed(1), fixed(1)}, cmd::Blink{fixed(5)}}, true, false, false},
        {"both",
         {cmd::Velocity{fixed(1), fixed(0)}, cmd::Velocity{fixed(0), fixed(1)}},
         false,
         true,
         true},
    };
    for (const Case& c : cases) {
        world.define_behavior(c.name, c.commands, {});
        EXPECT_EQ(world.definition_has_blink(c.name), c.blink) << c.name;
        EXPECT_EQ(world.definition_moves_x(c.name), c.moves_x) << c.name;
        EXPECT_EQ(world.definition_moves_y(c.name), c.moves_y) << c.name;
    }
    EXPECT_FALSE(world.definition_has_blink("unknown") || world.definition_moves_x("unknown"));
}

// The step velocity comes from behaviours and the inertia is carried along; vx and vy are their
// sums. Removing a behaviour zeroes the step velocity on the axes it moved, unless another
// attached behaviour moves there too, and leaves the inertia alone.
TEST_F(SpriteBehaviors, DetachingStopsOnlyTheAxesNothingElseMovesOn) {
    world.define_behavior("fall", {cmd::Velocity{fixed(0), fixed(3)}}, {});
    world.define_behavior("wind", {cmd::Velocity{fixed(2), fixed(0)}}, {});
    world.define_behavior("float", {cmd::Velocity{fixed(0), vv::Variance{0, 1, 2}}}, {});
    // Sets the parts but not vx and vy, so correct sums later show that the detach computed them
    // again.
    auto moving = [&] {
        world.edit_sprite(1, [](SpriteRecord& r) {
            r.step_vx = 2;
            r.step_vy = 3;
            r.inertia_vx = 1;
            r.inertia_vy = 1;
        });
    };
    auto velocities = [&] {
        const SpriteRecord s = sprite();
        return std::array{s.step_vx, s.step_vy, s.vx, s.vy};
    };
    attach("fall");
    attach("wind");
    moving();
    world.remove_behavior(1, "fall");
    // For x 2 + 1 = 3, as "wind" still blows; for y 0 + 1 = 1, where only the inertia is left.
    EXPECT_EQ(velocities(), (std::array{2.0, 0.0, 3.0, 1.0}));  // y stops, x goes on
    attach("fall");
    attach("float");
    moving();
    world.remove_behavior(1, "fall");  // float still moves in y
    // The random speed of "float" counts as movement, so the y step of 3 stays and vy is 3 + 1 =
    // 4.
    EXPECT_EQ(velocities(), (std::array{2.0, 3.0, 3.0, 4.0}));

    // Clearing stops each axis some behaviour moved on, and all carried velocity.
    world.clear_behaviors(1);  // wind and float: both axes
    EXPECT_EQ(velocities(), (std::array{0.0, 0.0, 0.0, 0.0}));
    attach("fall");
    moving();
    EXPECT_EQ(world.clear_behaviors(1), std::nullopt);
    // "fall" moves only in y, so the x step of 2 survives the clear. Its inertia does not, which
    // makes vx 2 and not 3.
    EXPECT_EQ(velocities(), (std::array{2.0, 0.0, 2.0, 0.0}));
}

// A blink may be detached while the sprite is in its hidden phase, and nothing would show it again
// afterwards. Both ways of detaching therefore set it visible and return a change that says so.
TEST_F(SpriteBehaviors, DetachingABlinkShowsTheSpriteAgain) {
    world.define_behavior("flash", {cmd::Blink{fixed(10)}}, {});
    world.set_parent(1, std::nullopt);
    for (const bool clear : {false, true}) {
        attach("flash");
        world.set_visible(1, false);  // in its hidden phase
        const std::optional<SpriteStateChange> change =
            clear ? world.clear_behaviors(1) : world.remove_behavior(1, "flash");
        ASSERT_TRUE(change) << clear;
        EXPECT_EQ(change->entry.visible, std::optional(true));
        EXPECT_TRUE(change->pending_shader_detachments.empty());
        EXPECT_TRUE(sprite().visible);
    }
    // A blink that was never attached still shows the sprite when detached by name.
    world.set_visible(1, false);
    // The blink is looked up in the definition of that name and not among the attached instances,
    // so the sprite is shown even though the loop has already detached "flash".
    EXPECT_TRUE(world.remove_behavior(1, "flash"));
    EXPECT_TRUE(sprite().visible);
    EXPECT_EQ(world.remove_behavior(1, "unknown"), std::nullopt);
    EXPECT_EQ(world.remove_behavior(9, "flash"), std::nullopt);
    EXPECT_EQ(world.clear_behaviors(9), std::nullopt);
}

// Shaders that a behaviour brought along leave with it, while the sprite's own stay. Both calls
// return the names, but only a removal by name also leaves them in the sprite's pending list.
TEST_F(SpriteBehaviors, DetachedShadersAreReturnedAndQueuedByNameButOnlyReturnedByAClear) {
    world.create_sprite(2, 50, 60, "", std::nullopt);
    // Sprite 1 keeps its place on screen: (10, 20) minus the parent's (50, 60) is (-40, -40).
    // Moving the parent to (70, 90) then puts it at (30, 50), the position expected in the change.
    world.set_parent(1, 2);         // stored at (-40, -40) from its parent
    world.set_position(2, 70, 90);  // the change carries the child's place on screen
    world.define_behavior("glowy", {cmd::Stop{}}, {});
    auto with_shaders = [&] {
        attach("glowy");
        // Fills in by hand what the behaviour would have attached. "OWN" is listed under no
        // behaviour, so it has to survive. The pending list is emptied so that names queued by the
        // removal are not mistaken for names queued by the clear.
        world.edit_sprite(1, [](SpriteRecord& r) {
            r.shaders = {"GLOW", "WAVE", "OWN"};
            r.behavior_shaders["glowy"] = {"GLOW", "WAVE"};
            r.pending_shader_detachments.clear();
        });
    };
    // The order of the returned names is not part of what is promised here, so they are sorted
    // before comparing.
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> both{"GLOW", "WAVE"};

    with_shaders();
    const std::optional<SpriteStateChange> removed = world.remove_behavior(1, "glowy");
    ASSERT_TRUE(removed);
    EXPECT_EQ(sorted(removed->pending_shader_detachments), both);
    EXPECT_TRUE(removed->pending_shader_params.empty() &&
                removed->pending_shader_attachments.empty());
    gfxproto::SpriteState expected;
    expected.id = 1;
    expected.x = 30;
    expected.y = 50;
    EXPECT_EQ(removed->entry, expected);  // nothing else, flips and visibility left out
    SpriteRecord s = sprite();
    EXPECT_EQ(sorted(s.pending_shader_detachments), both);
    EXPECT_EQ(s.shaders, (std::set<std::string, std::less<>>{"OWN"}));
    EXPECT_TRUE(s.behavior_shaders.empty());

    with_shaders();
    const std::optional<SpriteStateChange> cleared = world.clear_behaviors(1);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(sorted(cleared->pending_shader_detachments), both);
    EXPECT_EQ(cleared->entry, expected);
    s = sprite();
    EXPECT_TRUE(s.pending_shader_detachments.empty());
    EXPECT_EQ(s.shaders, (std::set<std::string, std::less<>>{"OWN"}));
}

// has_behavior compares names without regard to case, but defining, attaching and removing go by
// the exact spelling. A caller that gets a yes for "WALK" still needs the name "walk" to remove
// it.
TEST_F(SpriteBehaviors, OnlyTheQuestionFoldsLetterCase) {
    world.define_behavior("walk", {cmd::Stop{}}, {});
    world.define_behavior("straße", {cmd::Stop{}}, {});
    EXPECT_FALSE(attach("WALK"));  // definitions are found by their exact name
    attach("walk");
    attach("straße");
    EXPECT_TRUE(world.has_behavior(1, "WALK"));
    // The letter ß folds to "ss", so the names match although they differ in length. Lowering
    // characters one by one would not find this.
    EXPECT_TRUE(world.has_behavior(1, "STRASSE"));
    EXPECT_FALSE(world.has_behavior(1, "run"));
    EXPECT_FALSE(world.has_behavior(9, "walk"));
    // Does nothing, since no behaviour has exactly this name; the list below still holds both.
    world.remove_behavior(1, "WALK");
    EXPECT_EQ(world.behavior_names(1), (std::vector<std::string>{"walk", "straße"}));
    world.remove_behavior(1, "walk");
    EXPECT_EQ(world.behavior_names(1), std::vector<std::string>{"straße"});
    EXPECT_EQ(world.behavior_names(9), std::vector<std::string>{});
}

}  // namespace
}  // namespace velto::core
