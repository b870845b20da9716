// The per-step rules of the behaviour kinds, applied over successive steps to one sprite the way
// the behaviour step applies them: the instance acts, then its step is counted.
#include "veltocore/sprites/behavior_kinds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace velto::core {
namespace {

namespace vv = gfxproto::variant_value;
namespace cmd = gfxproto::behavior;
using gfxproto::PointF64;
using gfxproto::VariantValue;

// Stands in for a duration, rate, speed or limit that is not a number. Comparisons with it are
// false, so a plain "less than the minimum" check would let it through, and each rule has to
// handle it explicitly.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Wraps a plain number as the Fixed alternative, so the expected values below can be worked out
// from the numbers written in each case.
VariantValue fixed(double v) {
    return vv::Fixed{v};
}

// One sprite and one attached instance, stepped as the behaviour step steps them.
struct Stepping {
    // The parameters are resolved with a throwaway generator, apart from the member the steps draw
    // from. Whatever a command draws while being instantiated therefore cannot shift the sequence
    // used by the steps.
    explicit Stepping(gfxproto::BehaviorCmd command) {
        SpriteRandom draws(1);
        instance = instantiate_behavior(std::move(command), draws);
    }
    // Returns the frame event of this step, if there was one. The name "b" passed along is the key
    // under which a shader behaviour files what it attached, which the shader test looks up.
    std::optional<std::uint32_t> step() {
        const auto event = apply_behavior_step(sprite, instance, positions, "b", random);
        // Counting after the action means the first action sees 0, so a tween of duration 10 shows
        // its end value in the eleventh call. A looping kind that restarts has to leave a count
        // which this increment turns into 0.
        ++instance.step_count;
        return event;
    }
    void steps(int count) {
        for (int i = 0; i < count; ++i) (void)step();
    }
    // Sets the base together with the position, so that both describe the same starting point for
    // kinds that work from either.
    void place(double x, double y) {
        sprite.x = sprite.base_x = x;
        sprite.y = sprite.base_y = y;
    }
    // Returns both coordinates as one value, so a single exact comparison covers the pair.
    std::pair<double, double> at() const { return {sprite.x, sprite.y}; }

    SpriteRecord sprite;
    BehaviorInstance instance;
    // Stays empty unless a test adds entries. Followers and orbits look their target up here by
    // sprite id, so an empty table is how a missing target is produced.
    SpritePositions positions;
    // A constant seed makes the jitter of the shake test the same in every run.
    SpriteRandom random{7};
};

// A tween maps the step count n to start + (end - start) * n / duration. For 1 to 0 over 10 steps,
// n = 5 gives 0.5 and n = 10 gives 0.
TEST(BehaviorKinds, TweensEndLoopAndTreatShortDurationsAsOneStep) {
    Stepping fade(cmd::Alpha{fixed(1), fixed(0), fixed(10), false});
    std::vector<double> alphas;
    // Here n equals the step count the action sees, so the end comes at n = 10, and two more steps
    // check that nothing changes afterwards.
    for (int n = 0; n <= 12; ++n) {
        fade.step();
        alphas.push_back(fade.sprite.alpha);
        EXPECT_EQ(fade.instance.finished, n >= 10) << n;
    }
    EXPECT_EQ(alphas[0], 1);
    EXPECT_EQ(alphas[5], 0.5);
    EXPECT_EQ(alphas[10], 0);
    EXPECT_EQ(alphas[12], 0);  // a finished tween keeps its end value

    Stepping looping(cmd::Alpha{fixed(1), fixed(0), fixed(10), true});
    // Eleven steps cover n = 0 to 10. The last one shows the end value and also arranges the
    // restart, so the start value appears one step later and the end value is not skipped.
    looping.steps(11);
    EXPECT_EQ(looping.sprite.alpha, 0);
    EXPECT_EQ(looping.instance.step_count, 0u);  // the restart wrapped around
    looping.step();
    EXPECT_EQ(looping.sprite.alpha, 1);
    EXPECT_FALSE(looping.instance.finished);

    // Zero, negative and non-number durations all behave like 1: n = 0 shows the start and n = 1
    // the end. Dividing by the raw value would give an undefined fraction for 0 and NaN.
    for (const double duration : {0.0, -3.0, kNaN}) {
        // The start pair comes first, then the end pair: from (1, 2) to (3, 4).
        Stepping quick(cmd::Scale{fixed(1), fixed(2), fixed(3), fixed(4), fixed(duration), false});
        quick.step();
        EXPECT_EQ(std::pair(quick.sprite.scale_x, quick.sprite.scale_y), std::pair(1.0, 2.0));
        EXPECT_FALSE(quick.instance.finished) << duration;
        quick.step();
        EXPECT_EQ(std::pair(quick.sprite.scale_x, quick.sprite.scale_y), std::pair(3.0, 4.0));
        EXPECT_TRUE(quick.instance.finished) << duration;
    }
}

TEST(BehaviorKinds, RotationsTurnOnFromWhereTheSpriteStands) {
    // Without a start value the turn begins at the sprite's own rotation, which is why that is set
    // after construction but before the first step.
    Stepping spin(cmd::Rotate{PointF64{4, 5}, fixed(90), fixed(10), std::nullopt, true});
    spin.sprite.rotation = 30;
    spin.step();
    EXPECT_EQ(spin.sprite.rotation, 30);
    EXPECT_EQ(std::pair(spin.sprite.rotate_origin_x, spin.sprite.rotate_origin_y),
              std::pair(4.0, 5.0));
    // These ten steps are n = 1 to 10, ending at 30 + 90 = 120. The loop then takes 120 as its new
    // starting rotation.
    spin.steps(10);
    EXPECT_EQ(spin.sprite.rotation, 120);
    // The restart uses up one step at n = 0, so six steps reach n = 5, half of the next turn: 120
    // + 45 = 165.
    spin.steps(6);
    EXPECT_EQ(spin.sprite.rotation, 120 + 90 * 0.5);
    spin.steps(5);
    EXPECT_EQ(spin.sprite.rotation, 210);  // every cycle turns by the same amount

    // With a start value every cycle repeats the same turn.
    Stepping swing(cmd::Rotate{std::nullopt, fixed(90), fixed(10), fixed(0), true});
    // This rotation has no influence, because the command brings its own start value of 0. The
    // cycle ends at 90, not 120.
    swing.sprite.rotation = 30;
    swing.steps(11);
    EXPECT_EQ(swing.sprite.rotation, 90);
    swing.step();
    EXPECT_EQ(swing.sprite.rotation, 0);

    Stepping once(cmd::Rotate{std::nullopt, fixed(90), fixed(2), std::nullopt, false});
    once.sprite.rotation = 10;
    // A duration of 2 ends at n = 2 with 10 + 90 = 100. The two further steps must not turn the
    // sprite any more.
    once.steps(5);
    EXPECT_EQ(once.sprite.rotation, 100);
    EXPECT_TRUE(once.instance.finished);
}

// The fractional part of a rate is dropped and the result is at least 1, so 2.9 turns every 2
// steps, while 0 and NaN turn every step. A rate of 1e30 is too large for an integer step count
// and must simply not turn within these 24 steps.
TEST(BehaviorKinds, BlinksHideFirstThenTurnEveryRateSteps) {
    struct Case {
        double rate;
        std::string visible;  // after each of the first 24 steps
    };
    const Case cases[] = {
        {10, "000000000011111111110000"},   {0, "010101010101010101010101"},  // at least every step
        {kNaN, "010101010101010101010101"}, {2.9, "001100110011001100110011"},
        {1e30, "000000000000000000000000"},
    };
    for (const Case& c : cases) {
        Stepping blink(cmd::Blink{fixed(c.rate)});
        // Starting out visible makes the leading 0 of each pattern meaningful: the first step
        // itself has to hide the sprite.
        blink.sprite.visible = true;
        std::string seen;
        for (int i = 0; i < 24; ++i) {
            blink.step();
            seen += blink.sprite.visible ? '1' : '0';
        }
        EXPECT_EQ(seen, c.visible) << c.rate;
    }
}

// A frame lasts 60 / framerate steps, rounded and at least 1: 60 / 7 is 8.57 and gives 9, and 200
// gives 1. Rates of zero, below zero or NaN fall back to 60 steps per frame.
TEST(BehaviorKinds, AnimationsStepByRateAndRaiseEachFrameEventOncePerChange) {
    struct Rate {
        double framerate;
        int steps_per_frame;
    };
    const Rate rates[] = {{12, 5}, {7, 9}, {200, 1}, {60, 1}, {0, 60}, {-5, 60}, {kNaN, 60}};
    for (const Rate& r : rates) {
        Stepping animate(cmd::Animate{"RUN", {0, 1, 2, 3, 4, 5, 6, 7}, {}, fixed(r.framerate)});
        // The first step, at count 0, sets the image and the first frame. It is taken outside the
        // loop so that i below equals the step count and changes must fall on multiples of the
        // frame length.
        animate.step();
        EXPECT_EQ(animate.sprite.image, "RUN");
        int changes = 0;
        for (int i = 1; i <= 120; ++i) {
            const auto before = animate.sprite.frame;
            animate.step();
            if (animate.sprite.frame != before) {
                ++changes;
                EXPECT_EQ(i % r.steps_per_frame, 0) << r.framerate << " step " << i;
            }
        }
        // Whole division matches the count of complete frames: at 9 steps per frame, 120 steps
        // hold 13 changes. Neighbouring frames differ, also from 7 back to 0, so no change goes
        // unnoticed.
        EXPECT_EQ(changes, 120 / r.steps_per_frame) << r.framerate;
    }

    // At one step per frame the six steps show 3, 3, 4, 3, 3, 4. Only a change to 3 raises the
    // event, which happens at the first and the fourth step.
    Stepping events(cmd::Animate{"BLINK", {3, 3, 4}, {3}, fixed(60)});
    std::vector<std::uint32_t> raised;
    for (int i = 0; i < 6; ++i)
        if (const auto frame = events.step()) raised.push_back(*frame);
    // 3 at the start, not again for the repeated 3, then once more after 4.
    EXPECT_EQ(raised, (std::vector<std::uint32_t>{3, 3}));
    EXPECT_TRUE(events.instance.cycle_done);
    EXPECT_EQ(events.sprite.frame, std::optional<std::uint32_t>(4));

    // An empty frame list still sets the image but leaves the frame unset. The wrap around the
    // list must not be computed with a length of 0.
    Stepping empty(cmd::Animate{"STILL", {}, {}, fixed(60)});
    empty.steps(3);
    EXPECT_EQ(empty.sprite.image, "STILL");
    EXPECT_FALSE(empty.sprite.frame);
}

// The corner path has two segments of length 100, so a speed of 50 takes two steps for each. The
// expected lists start with the position after the first step, since a path moves in its first
// step already.
TEST(BehaviorKinds, PathsLoopTurnBackStopAndAdvanceOneWaypointPerStep) {
    const std::vector<PointF64> corner{{0, 0}, {100, 0}, {100, 100}};
    struct Case {
        const char* what;
        double speed;
        bool loop, pingpong;
        std::vector<std::pair<double, double>> positions;
    };
    // On arrival at the last waypoint a looping path shows its start, so (100, 100) does not
    // appear in that list. Ping-pong shows the end point and turns back, and a single run stays
    // there. At 250 per step one step still passes a single waypoint, and an infinite speed must
    // give waypoints, not infinite or NaN coordinates.
    const Case cases[] = {
        {"looping", 50, true, false, {{50, 0}, {100, 0}, {100, 50}, {0, 0}, {50, 0}, {100, 0}}},
        {"ping-pong",
         50,
         false,
         true,
         {{50, 0}, {100, 0}, {100, 50}, {100, 100}, {100, 50}, {100, 0}, {50, 0}, {0, 0}, {50, 0}}},
        {"once", 50, false, false, {{50, 0}, {100, 0}, {100, 50}, {100, 100}, {100, 100}}},
        {"faster than a segment", 250, false, false, {{100, 50}, {100, 100}, {100, 100}}},
        {"infinitely fast", kInfinity, true, false, {{100, 0}, {0, 0}, {100, 0}}},
    };
    for (const Case& c : cases) {
        Stepping path(cmd::Path{corner, fixed(c.speed), std::nullopt, true, c.loop, c.pingpong});
        // Absolute waypoints take no account of where the sprite stood, so this odd place must not
        // show up in the positions.
        path.place(7, 7);
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            path.step();
            EXPECT_EQ(path.at(), c.positions[i]) << c.what << " step " << i;
            // The base moves along with the position, so whatever works from the base continues
            // from the place on the path.
            EXPECT_EQ(std::pair(path.sprite.base_x, path.sprite.base_y), c.positions[i]);
        }
    }

    // A relative path starts where the sprite stands.
    Stepping relative(
        cmd::Path{{{0, 0}, {10, 0}}, std::nullopt, std::nullopt, false, false, false});
    relative.place(10, 20);
    relative.step();
    EXPECT_EQ(relative.at(), std::pair(12.0, 20.0));  // the default speed, 2 per step
    Stepping single(cmd::Path{{{5, 5}}, fixed(1), std::nullopt, true, false, false});
    // One waypoint makes no segment to travel. The sprite keeps its place and is not put on (5, 5)
    // either.
    single.place(1, 2);
    single.steps(3);
    EXPECT_EQ(single.at(), std::pair(1.0, 2.0));
}

TEST(BehaviorKinds, ASeekingPathGoesToItsStartFirst) {
    // The third argument is the seeking speed of 5, which is separate from the 50 used once the
    // path itself is being followed.
    Stepping path(cmd::Path{{{0, 0}, {100, 0}}, fixed(50), fixed(5), true, false, false});
    path.place(0, 20);
    std::vector<std::pair<double, double>> seen;
    for (int i = 0; i < 6; ++i) {
        path.step();
        seen.push_back(path.at());
    }
    // The first step only aims; then 5 per step; on arrival the path moves in the same step.
    EXPECT_EQ(seen, (std::vector<std::pair<double, double>>{
                        {0, 20}, {0, 15}, {0, 10}, {0, 5}, {50, 0}, {100, 0}}));
    EXPECT_FALSE(path.instance.seeking);
    EXPECT_EQ(path.instance.step_count, 6u);  // steps spent seeking count too

    // Within a pixel of its start it needs no seeking, and is not placed there either.
    Stepping near(cmd::Path{{{0, 0}, {100, 0}}, fixed(50), fixed(5), true, false, false});
    // The distance to the start is about 0.71, below one pixel, so the first step already travels
    // the path. It lands on (50, 0) exactly, because the position is taken from the path, not
    // added to the 0.5 offsets.
    near.place(0.5, 0.5);
    near.step();
    EXPECT_FALSE(near.instance.seeking);
    EXPECT_EQ(near.at(), std::pair(50.0, 0.0));
}

TEST(BehaviorKinds, FollowersKeepTheirDistance) {
    // Builds a follower at (0, 0) that wants to stay 20 away from sprite 2. Sprite 1 is added
    // first at another place, so following the wrong entry would show in the result.
    auto follow = [](double speed, std::optional<double> seek) {
        Stepping s(cmd::Follow{fixed(20), fixed(speed),
                               seek ? std::optional(fixed(*seek)) : std::nullopt, 2});
        s.positions.add(1, -50, -50);
        s.positions.add(2, 100, 0);
        return s;
    };
    Stepping walk = follow(2, std::nullopt);
    walk.step();
    EXPECT_EQ(walk.at(), std::pair(2.0, 0.0));
    // At 2 per step the sprite reaches 100 - 20 = 80 after 40 steps in total. The remaining steps
    // check that it rests there without overshooting or swinging back.
    walk.steps(60);
    EXPECT_EQ(walk.at(), std::pair(80.0, 0.0));  // never closer than 20
    EXPECT_EQ(walk.sprite.base_x, 80);

    // A speed that is not a number means no limit: the sprite covers the whole 80 in one step.
    Stepping jump = follow(kNaN, std::nullopt);
    jump.step();
    EXPECT_EQ(jump.at(), std::pair(80.0, 0.0));

    // A seeking follower spends its first step aiming, then goes 30 per step: 30, 60, and then 80,
    // since the last move is cut to the 20 still left.
    Stepping seek = follow(2, 30);
    seek.step();
    EXPECT_TRUE(seek.instance.seeking);
    EXPECT_EQ(seek.at(), std::pair(0.0, 0.0));
    seek.step();
    EXPECT_EQ(seek.at(), std::pair(30.0, 0.0));
    seek.steps(2);
    EXPECT_EQ(seek.at(), std::pair(80.0, 0.0));
    EXPECT_FALSE(seek.instance.seeking);

    // No entry exists for sprite 9, so there is nothing to follow. The sprite must keep its place
    // instead of heading for (0, 0).
    Stepping lost(cmd::Follow{fixed(0), std::nullopt, std::nullopt, 9});
    lost.place(3, 4);
    lost.steps(2);
    EXPECT_EQ(lost.at(), std::pair(3.0, 4.0));
}

TEST(BehaviorKinds, OrbitsTurnAndShrink) {
    auto orbit = [](bool clockwise, double decay) {
        return Stepping(cmd::Orbit{100.0, 100.0, fixed(50), fixed(0), fixed(1), fixed(decay),
                                   std::nullopt, std::nullopt, clockwise});
    };
    // Orbit positions come from sines and cosines, so they are compared with a small tolerance
    // instead of exactly.
    auto expect_at = [](const Stepping& s, double x, double y, const char* what) {
        EXPECT_NEAR(s.sprite.x, x, 1e-9) << what;
        EXPECT_NEAR(s.sprite.y, y, 1e-9) << what;
    };
    Stepping turning = orbit(false, 0);
    turning.step();
    expect_at(turning, 150, 100, "start");
    turning.steps(60);  // the 61st step is n = 60: 0.6 radians on
    // A speed of 1 turns 0.01 radians per step. The y axis points down, so turning against the
    // clock subtracts the sine, and the clockwise case below adds it.
    expect_at(turning, 100 + 50 * std::cos(0.6), 100 - 50 * std::sin(0.6), "a second later");
    // An orbit writes the position but leaves the base where it was.
    EXPECT_EQ(std::pair(turning.sprite.base_x, turning.sprite.base_y), std::pair(0.0, 0.0));
    Stepping clockwise = orbit(true, 0);
    clockwise.steps(61);
    expect_at(clockwise, 100 + 50 * std::cos(0.6), 100 + 50 * std::sin(0.6), "clockwise");

    // With a decay of 1 the radius shrinks by 0.05 per step: 50 at n = 0, 25 at n = 500 and 0 at n
    // = 1000. It must stop there, as a negative radius would bring the sprite out on the opposite
    // side.
    Stepping shrinking = orbit(false, 1);
    shrinking.steps(501);
    EXPECT_NEAR(std::hypot(shrinking.sprite.x - 100, shrinking.sprite.y - 100), 25, 1e-9);
    shrinking.steps(500);
    expect_at(shrinking, 100, 100, "shrunk to nothing");
    shrinking.steps(500);
    expect_at(shrinking, 100, 100, "and no further");

    // Without a start angle it starts from the sprite's direction; a missing centre sprite
    // stops it.
    Stepping from_here(cmd::Orbit{100.0, 100.0, fixed(50), std::nullopt, fixed(0), std::nullopt,
                                  std::nullopt, std::nullopt, false});
    // The sprite stands straight below the centre at a distance of 30. Its direction is kept but
    // the radius of 50 decides the distance, so the first step puts it at y = 150.
    from_here.place(100, 130);
    from_here.step();
    expect_at(from_here, 100, 150, "from where it stands");
    Stepping lost(cmd::Orbit{std::nullopt, std::nullopt, fixed(50), std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, std::uint16_t{5}, false});
    lost.place(1, 2);
    lost.steps(3);
    EXPECT_EQ(lost.at(), std::pair(1.0, 2.0));
}

TEST(BehaviorKinds, OscillationsSwingAroundTheReferencePointAndDecay) {
    // The angle advances 90 degrees per step while the amplitude is 10 - n. That gives 50 + 9 at n
    // = 1, 50 - 7 at n = 3 and 50 + 1 at n = 9.
    Stepping swing(cmd::Oscillate{fixed(10), fixed(0), fixed(90), fixed(1), std::nullopt, false});
    swing.place(50, 60);
    std::vector<double> xs;
    for (int i = 0; i < 14; ++i) {
        swing.step();
        xs.push_back(swing.sprite.x);
        // A vertical amplitude of 0 leaves y exactly at the reference point.
        EXPECT_EQ(swing.sprite.y, 60);
    }
    EXPECT_NEAR(xs[0], 50, 1e-9);
    EXPECT_NEAR(xs[1], 59, 1e-9);  // the swing shrinks by 1 every step
    EXPECT_NEAR(xs[3], 43, 1e-9);
    EXPECT_NEAR(xs[9], 51, 1e-9);
    EXPECT_EQ(xs[13], xs[9]);  // after 10 steps it stays where the last swing left it
    // The remaining amplitude lives in the instance's parameters and ends at 0 without going below
    // it. From then on the position is no longer written; otherwise x would return to 50.
    EXPECT_EQ(swing.instance.params.get(ParamKey::current_amp_x), 0);
}

TEST(BehaviorKinds, ShakesJitterAroundThePosition) {
    Stepping shake(cmd::Shake{fixed(5)});
    shake.place(20, 30);
    for (int i = 0; i < 50; ++i) {
        shake.step();
        EXPECT_LE(std::fabs(shake.sprite.x - 20), 5);
        // Taking away the current offset must give the original place after every step. That holds
        // only if a step removes the previous offset before adding a new one; if not, the offsets
        // would pile up and the sprite would drift away.
        EXPECT_NEAR(shake.sprite.x - shake.instance.shake_offset_x, 20, 1e-9);
        EXPECT_NEAR(shake.sprite.y - shake.instance.shake_offset_y, 30, 1e-9);
    }
    // The jitter is left out of the base, which still names the place the sprite shakes around.
    EXPECT_EQ(std::pair(shake.sprite.base_x, shake.sprite.base_y), std::pair(20.0, 30.0));
}

TEST(BehaviorKinds, ShadersAttachOnceThenSendTheirParameter) {
    // The value runs from 0.5 to 1 over 2 steps, so three steps send 0.5, 0.75 and 1. These
    // fractions are exact as floats and can be compared with ==.
    Stepping glow(cmd::Shader{"GLOW", "power", fixed(0.5), fixed(1), fixed(2), false});
    glow.steps(3);
    EXPECT_TRUE(glow.sprite.shaders.contains("GLOW"));
    // Three steps queue one attachment, carrying the start value. A second one would attach the
    // shader again.
    EXPECT_EQ(glow.sprite.pending_shader_attachments,
              (std::vector<ShaderParamEntry>{{"GLOW", "power", 0.5f}}));
    // The sprite remembers which behaviour brought the shader, under the name that step() passes
    // in.
    EXPECT_TRUE(glow.sprite.behavior_shaders.at("b").contains("GLOW"));
    EXPECT_EQ(glow.sprite.pending_shader_params,
              (std::vector<ShaderParamEntry>{
                  {"GLOW", "power", 0.5f}, {"GLOW", "power", 0.75f}, {"GLOW", "power", 1.0f}}));
    EXPECT_TRUE(glow.instance.finished);

    // A sprite that already shows the shader only gets the updates.
    Stepping shown(cmd::Shader{"GLOW", "power", fixed(0), fixed(1), fixed(1), false});
    // With the shader already present nothing is attached, but the value for n = 0 is still sent.
    shown.sprite.shaders.emplace("GLOW");
    shown.step();
    EXPECT_TRUE(shown.sprite.pending_shader_attachments.empty());
    EXPECT_EQ(shown.sprite.pending_shader_params.size(), 1u);

    // Without a parameter name there is nothing to animate: the shader is attached with an empty
    // name and 0, no updates follow, and the behaviour is finished.
    Stepping plain(
        cmd::Shader{"TINT", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false});
    plain.steps(2);
    EXPECT_EQ(plain.sprite.pending_shader_attachments,
              (std::vector<ShaderParamEntry>{{"TINT", "", 0.0f}}));
    EXPECT_TRUE(plain.sprite.pending_shader_params.empty());
    EXPECT_TRUE(plain.instance.finished);
}

TEST(BehaviorKinds, VelocitiesAndOneStepKinds) {
    // Each step adds to the step velocity. Nothing resets it between steps here, so two steps give
    // twice the command's values.
    Stepping velocity(cmd::Velocity{fixed(1.5), fixed(-2)});
    velocity.steps(2);
    EXPECT_EQ(std::pair(velocity.sprite.step_vx, velocity.sprite.step_vy), std::pair(3.0, -4.0));

    // Friction removes a share of the carried velocity each step: 8 * 0.5 * 0.5 = 2, and 8 * 0.75
    // * 0.75 = 4.5.
    Stepping friction(cmd::Friction{fixed(0.5), fixed(0.25)});
    friction.sprite.inertia_vx = friction.sprite.inertia_vy = 8;
    friction.steps(2);
    EXPECT_EQ(std::pair(friction.sprite.inertia_vx, friction.sprite.inertia_vy),
              std::pair(2.0, 4.5));

    // A limit that is negative or not a number limits nothing.
    struct Limit {
        std::optional<double> max;
        double inertia;
    };
    for (const Limit& l : {Limit{3, 3}, Limit{std::nullopt, 8}, Limit{-1, 8}, Limit{kNaN, 8}}) {
        Stepping push(cmd::Acceleration{fixed(2), fixed(-2)});
        // The limit applies to the carried velocity that builds up, not to the 2 added per step:
        // with a limit of 3 the values go 2, 3, 3, 3. It works on the magnitude, so the other axis
        // ends at -3.
        push.sprite.max_ax = push.sprite.max_ay = l.max;
        push.steps(4);
        EXPECT_EQ(push.sprite.inertia_vx, l.inertia) << l.max.value_or(99);
        EXPECT_EQ(push.sprite.inertia_vy, -l.inertia);
    }
    // An impulse acts once, so three steps still give 4. The limit of 0.5 cuts its vertical part
    // from 1, while the unlimited axis gets the full value.
    Stepping impulse(cmd::Impulse{fixed(4), fixed(1)});
    impulse.sprite.max_ay = 0.5;
    impulse.steps(3);
    EXPECT_EQ(std::pair(impulse.sprite.inertia_vx, impulse.sprite.inertia_vy), std::pair(4.0, 0.5));

    Stepping stop(cmd::Stop{});
    stop.sprite.vx = stop.sprite.step_vx = stop.sprite.inertia_vy = 3;
    stop.step();
    EXPECT_EQ(stop.sprite.vx + stop.sprite.step_vx + stop.sprite.inertia_vy, 0);
    stop.sprite.inertia_vy = 3;
    stop.step();
    EXPECT_EQ(stop.sprite.inertia_vy, 3);  // once only

    // The two flags are set per axis: x is relative and gains 2 in each of three steps, while y is
    // absolute and is simply set to 5.
    Stepping move(cmd::Move{fixed(2), fixed(5), false, true});
    move.place(10, 10);
    move.steps(3);
    EXPECT_EQ(move.at(), std::pair(16.0, 5.0));
    EXPECT_EQ(move.sprite.base_x, 16);

    Stepping flip(cmd::FlipX{true});
    flip.steps(1);
    // Changing the value by hand after the first step shows that the command does not set it
    // again.
    flip.sprite.flip_x = false;
    flip.step();
    EXPECT_FALSE(flip.sprite.flip_x);
    Stepping image(cmd::Image{"HERO", 3});
    image.step();
    EXPECT_EQ(image.sprite.image, "HERO");
    EXPECT_EQ(image.sprite.frame, std::optional<std::uint32_t>(3));
    Stepping origin(cmd::Origin{fixed(0.5), fixed(1)});
    origin.step();
    EXPECT_EQ(std::pair(origin.sprite.origin_x, origin.sprite.origin_y), std::pair(0.5, 1.0));
}

}  // namespace
}  // namespace velto::core
