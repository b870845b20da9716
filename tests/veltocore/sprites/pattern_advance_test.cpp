// Movement patterns over ticks run one by one: behaviour steps by DURATION, until finished and
// by WHEN, fades, waits for events, WHEN commands and their re-arming, GOTOPATTERN, LOOP,
// unknown names and redefinition.
#include "tick_fixture.hpp"

namespace velto::core::test {
namespace {

using Pattern = TickTest;

// On tick 1 the step attaches its behaviour. With DURATION 3 it is on for ticks 1 to 3, gone on
// tick 4, and HIDE runs on tick 5, so six ticks cover the longest case. A duration of no ticks
// attaches nothing, which is why HIDE then already runs on tick 1.
TEST_F(Pattern, DurationKeepsTheBehaviourForItsTicksAndZeroHandsOnWithinTheTick) {
    struct Case {
        const char* duration;
        int attached_ticks;  // pattern ticks during which the behaviour is on
    };
    // Durations become whole ticks: -2 counts as none and 2.9 loses its fraction.
    for (const Case c : {Case{"0", 0}, Case{"1", 1}, Case{"3", 3}, Case{"-2", 0}, Case{"2.9", 2}}) {
        SCOPED_TRACE(c.duration);
        interpreter.reset();
        context.reset();
        with_graphics_channel();
        moving("walk", 1);
        sprite(1);
        load(std::string("PATTERN \"p\"\n\"walk\" DURATION ") + c.duration +
             "\nHIDE\nEND PATTERN\n");
        run_pattern(1, "p");
        int on = 0;
        int hidden_at = 0;
        for (int t = 1; t <= 6; ++t) {
            const auto out = tick();
            if (world().has_behavior(1, "walk")) ++on;
            // Keeps the first tick on which a HIDE was sent; 0 means none has been seen yet.
            if (count<gfxproto::HideSprite>(out) > 0 && hidden_at == 0) hidden_at = t;
        }
        EXPECT_EQ(on, c.attached_ticks);
        // The step after a DURATION 0 runs in the same tick; after n ticks, on the tick that
        // ends the behaviour... which stops, so the next step comes one tick later.
        EXPECT_EQ(hidden_at, c.attached_ticks == 0 ? 1 : c.attached_ticks + 2);
        // The behaviour step moved the sprite on each tick after the attach while it was on.
        EXPECT_EQ(x_of(1), c.attached_ticks);
    }
}

// A step without DURATION holds the sequence until its behaviour finishes by itself. The BEVENT
// behind it is the probe: it fires when the behaviour has ended and been detached, and an endless
// behaviour stays attached and blocks it for good.
TEST_F(Pattern, UntilFinishedStepsEndWithTheirBehaviourAndEndlessOnesNever) {
    using gfxproto::PointF64;
    struct Case {
        const char* name;
        gfxproto::BehaviorCmd command;
        bool ends;
    };
    // The looping entries differ from their finite partners in the loop flag alone, so a wrong
    // answer points at that flag. Velocity has no end of its own and must therefore hold its step.
    const std::vector<Case> cases = {
        {"path", bcmd::Path{{PointF64{0, 0}, PointF64{3, 0}}, fixed(1), {}, true, false, false},
         true},
        {"looping path",
         bcmd::Path{{PointF64{0, 0}, PointF64{3, 0}}, fixed(1), {}, true, true, false}, false},
        {"alpha", bcmd::Alpha{fixed(1), fixed(0), fixed(3), false}, true},
        {"looping alpha", bcmd::Alpha{fixed(1), fixed(0), fixed(3), true}, false},
        {"scale", bcmd::Scale{fixed(1), fixed(1), fixed(2), fixed(2), fixed(3), false}, true},
        {"rotate", bcmd::Rotate{std::nullopt, fixed(90), fixed(3), std::nullopt, false}, true},
        {"shader tween",
         bcmd::Shader{"glow", std::string("strength"), fixed(0), fixed(1), fixed(3), false}, true},
        {"animate", bcmd::Animate{"RUN", {0, 1, 2}, {}, fixed(60)}, true},
        {"velocity", bcmd::Velocity{fixed(1), fixed(0)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        interpreter.reset();
        context.reset();
        with_graphics_channel();
        behavior("b", {c.command});
        sprite(1);
        // The bare name has neither DURATION nor WHEN, which is what makes the step last until the
        // behaviour finishes.
        load("PATTERN \"p\"\n\"b\"\nBEVENT \"DONE\"\nEND PATTERN\n");
        run_pattern(1, "p");
        (void)ticks(40);
        EXPECT_EQ(fired("DONE") > 0, c.ends);
        EXPECT_EQ(world().has_behavior(1, "b"), !c.ends);
    }
}

// A fade takes 60 ticks divided by its speed: speed 2 gives 30 and speed 0.5 gives 120. No speed,
// or a text such as "x", falls back to 60.
TEST_F(Pattern, FadeRunsItsLengthEndsAtZeroAndHandsOnTheTickAfter) {
    struct Case {
        const char* fade;
        std::size_t length;
    };
    for (const Case c : {Case{"FADE SPEED 2", 30}, Case{"FADE SPEED 0.5", 120}, Case{"FADE", 60},
                         Case{"FADE SPEED \"x\"", 60}}) {
        SCOPED_TRACE(c.fade);
        interpreter.reset();
        context.reset();
        with_graphics_channel();
        sprite(1);
        // Starting at half opacity shows that the fade scales the alpha the sprite has, rather
        // than starting from 1.
        world().set_alpha(1, 0.5);
        load(std::string("PATTERN \"p\"\n") + c.fade + "\nSHOW\nEND PATTERN\n");
        run_pattern(1, "p");
        EXPECT_EQ(count<gfxproto::SetSpriteAlpha>(tick()), 0u);  // the FADE begins
        std::vector<float> alphas;
        std::size_t shown_after = 0;
        // Two ticks more than the length: one for the SHOW that follows the last alpha, and one to
        // catch an alpha sent too late.
        for (std::size_t t = 0; t < c.length + 2; ++t) {
            const auto out = tick();
            for (const auto& a : sent<gfxproto::SetSpriteAlpha>(out)) alphas.push_back(a.alpha);
            if (count<gfxproto::ShowSprite>(out) > 0 && shown_after == 0) shown_after = t + 1;
        }
        // An assertion, because front() and back() below must not be called on an empty vector.
        ASSERT_EQ(alphas.size(), c.length);
        // With length 30 the first alpha sent is 0.5 * (1 - 1/30), about 0.483, so the first step
        // down comes on the tick after the FADE began.
        EXPECT_FLOAT_EQ(alphas.front(), 0.5f * (1.0f - 1.0f / static_cast<float>(c.length)));
        // Compared exactly: the last step has to land on 0 and leave no rounding residue behind.
        EXPECT_EQ(alphas.back(), 0.0f);
        EXPECT_EQ(world().sprite_alpha(1), 0.0);
        EXPECT_EQ(shown_after, c.length + 1);
    }
}

// Speeds that cannot divide 60 sensibly still need a finite length. Zero, negative and NaN speeds
// get the longest fade, 60,000 ticks, and a huge speed is held at 1 tick, since 60 / 1e300 would
// otherwise come to nothing. A null operand means that no speed was given.
TEST_F(Pattern, FadeLengthsOfOddOperands) {
    const Value zero = Value::from_int(0);
    const Value negative = Value::from_float(-3);
    const Value nan = Value::from_float(std::nan(""));
    const Value huge = Value::from_float(1e300);
    EXPECT_EQ(fade_ticks_for(nullptr), 60u);
    EXPECT_EQ(fade_ticks_for(&zero), 60'000u);
    EXPECT_EQ(fade_ticks_for(&negative), 60'000u);
    EXPECT_EQ(fade_ticks_for(&nan), 60'000u);
    EXPECT_EQ(fade_ticks_for(&huge), 1u);
    // Tick counts are unsigned, so negatives become 0 and fractions are cut off. 1e30 does not fit
    // in 64 bits and has to be clamped before the conversion, because C++ leaves an out-of-range
    // float-to-integer cast undefined. A text counts as 0 even when it reads as a number.
    for (const auto& [value, ticks] :
         std::vector<std::pair<Value, std::uint64_t>>{{Value::from_int(-4), 0},
                                                      {Value::from_int(7), 7},
                                                      {Value::from_float(2.9), 2},
                                                      {Value::from_float(-0.5), 0},
                                                      {Value::from_float(1e30), UINT64_MAX},
                                                      {Value::from_text("9"), 0}})
        EXPECT_EQ(value_to_ticks(value), ticks) << value.display();
}

// The wait begins on tick 1. An event fired after tick n is noticed on tick n + 1, and the next
// step runs on n + 2: fired after 4, shown on 6. A timeout of n runs the next step on tick n + 3,
// so TIMEOUT 2 gives 5 and TIMEOUT 0 gives 3.
TEST_F(Pattern, WaitForCountsOnlyFiringsAfterTheWaitBeganAndTimesOut) {
    struct Case {
        const char* wait;
        int fire_before;  // firings before the first tick
        int fire_at;      // tick after which the event fires; 0 never
        int shown_at;     // tick on which the next step runs; 0 never within 12
    };
    // In the last case GO has no quotes and does not match the event. The event fired after tick 1
    // would have given tick 3; the expected 4 is the timeout's tick, 1 + 3.
    for (const Case c :
         {Case{"WAITFOR \"GO\"", 1, 0, 0}, Case{"WAITFOR \"GO\"", 1, 4, 6},
          Case{"WAITFOR \"GO\" TIMEOUT 2", 0, 0, 5}, Case{"WAITFOR \"GO\" TIMEOUT 0", 0, 0, 3},
          Case{"WAITFOR \"GO\" TIMEOUT 9", 0, 2, 4}, Case{"WAITFOR GO TIMEOUT 1", 0, 1, 4}}) {
        SCOPED_TRACE(std::string(c.wait) + " fired at " + std::to_string(c.fire_at));
        interpreter.reset();
        context.reset();
        with_graphics_channel();
        sprite(1);
        load(std::string("PATTERN \"p\"\n") + c.wait + "\nSHOW\nEND PATTERN\n");
        run_pattern(1, "p");
        // The pattern is set but has not ticked, so its wait has not begun and these firings must
        // not satisfy it.
        for (int i = 0; i < c.fire_before; ++i) fire_event(in(), "GO", {});
        int shown_at = 0;
        for (int t = 1; t <= 12; ++t) {
            if (count<gfxproto::ShowSprite>(tick()) > 0 && shown_at == 0) shown_at = t;
            // Fired in lower case while the pattern waits for "GO", so the match has to ignore
            // letter case.
            if (t == c.fire_at) fire_event(in(), "go", {});
        }
        EXPECT_EQ(shown_at, c.shown_at);
    }
}

// A WHEN command runs when its condition turns true, not for as long as it stays true. Its last
// result is remembered for each step, and a step without a remembered result counts as false.
TEST_F(Pattern, WhenCommandsRunOnRisingEdgesAndAgainWhenTheSequenceMovesPastThem) {
    sprite(1);
    load(
        "PATTERN \"edges\"\nHIDE WHEN FLAG = 1\nEND PATTERN\n"
        "PATTERN \"rearm\"\n\"idle\" DURATION 2\nHIDE WHEN FLAG = 1\nWAITFOR \"NEVER\"\nEND "
        "PATTERN\n");
    run_pattern(1, "edges");
    std::string hides;
    for (const int flag : {0, 1, 1, 1, 0, 1, 1}) {
        in().assign_variable("FLAG", Value::from_int(flag));
        hides += std::to_string(count<gfxproto::HideSprite>(tick()));
    }
    // The flag rises on ticks 2 and 6; the held 1s after them add no further hide.
    EXPECT_EQ(hides, "0100010");

    // The sequence moving from step 0 to step 1 re-arms the WHEN step there.
    behavior("idle", {});
    in().assign_variable("FLAG", Value::from_int(1));
    run_pattern(1, "rearm");
    hides.clear();
    for (int t = 0; t < 6; ++t) hides += std::to_string(count<gfxproto::HideSprite>(tick()));
    // Tick 1 fires because FLAG is already 1 when the pattern starts. The behaviour is on for
    // ticks 1 and 2 and ends on tick 3, so the sequence reaches step 1 on tick 4 and the re-armed
    // WHEN fires once more. After that the sequence stays at the WAITFOR and nothing re-arms it.
    EXPECT_EQ(hides, "100100");
    EXPECT_EQ(global("THISSPRITE"), "1");
}

// Without DURATION the behaviour is attached exactly while the condition holds. With DURATION the
// rising edge starts a count that a falling condition does not cut short: the flag rises on tick 5
// and drops on tick 6, yet "dash" is still on during tick 6.
TEST_F(Pattern, WhenBehavioursFollowTheConditionAndWhenDurationLastsItsTicks) {
    moving("walk", 1);
    moving("dash", 1);
    sprite(1);
    sprite(2);
    load(
        "PATTERN \"w\"\n\"walk\" WHEN FLAG = 1\nEND PATTERN\n"
        "PATTERN \"wd\"\n\"dash\" DURATION 2 WHEN FLAG = 1\nEND PATTERN\n");
    run_pattern(1, "w");
    run_pattern(2, "wd");
    std::string walk, dash;
    for (const int flag : {1, 1, 0, 0, 1, 0, 0, 0}) {
        in().assign_variable("FLAG", Value::from_int(flag));
        (void)tick();
        walk += world().has_behavior(1, "walk") ? "1" : "0";
        dash += world().has_behavior(2, "dash") ? "1" : "0";
    }
    EXPECT_EQ(walk, "11001000");
    // Two ticks after each rising edge, whatever the condition does meanwhile.
    EXPECT_EQ(dash, "11001100");
}

// A GOTOPATTERN reached by the sequence ends the tick. Without that stop "seq", which holds
// nothing that waits, would restart itself endlessly within one tick. From a WHEN step, a pattern
// that jumps to itself restarts before the sequence is walked, so its first BEVENT fires in the
// same tick.
TEST_F(Pattern, GotoPatternRestartsAtOnceFromAWhenStepAndOnTheNextTickFromTheSequence) {
    sprite(1);
    sprite(2);
    load(
        "PATTERN \"seq\"\nBEVENT \"SEQ\"\nGOTOPATTERN \"seq\"\nEND PATTERN\n"
        "PATTERN \"w\"\nGOTOPATTERN \"w\" WHEN FLAG = 1\nBEVENT \"W\"\nWAITFOR \"NEVER\"\nEND "
        "PATTERN\n");
    in().assign_variable("FLAG", Value::from_int(0));
    run_pattern(1, "seq");
    run_pattern(2, "w");
    (void)tick();
    EXPECT_EQ(fired("SEQ"), 1u);
    EXPECT_EQ(fired("W"), 1u);
    in().assign_variable("FLAG", Value::from_int(1));
    (void)tick();
    EXPECT_EQ(fired("SEQ"), 2u);
    EXPECT_EQ(fired("W"), 2u);  // restarted and walked within the tick
    (void)tick();
    EXPECT_EQ(fired("W"), 3u);  // the switch forgot the WHEN state: it fires again
}

// Jumping to a different pattern from a WHEN step differs from a jump to itself: the name changes
// and the old behaviours go at once, but the first step of the new pattern waits for the next
// tick.
TEST_F(Pattern, GotoPatternSwitchesFromAWhenStepOnTheNextTickAndDetachesTheOldBehaviours) {
    moving("walk", 1);
    sprite(1);
    load(
        "PATTERN \"a\"\nGOTOPATTERN \"b\" WHEN FLAG = 1\n\"walk\"\nEND PATTERN\n"
        "PATTERN \"b\"\nBEVENT \"B\"\nEND PATTERN\n");
    in().assign_variable("FLAG", Value::from_int(0));
    run_pattern(1, "a");
    (void)tick();
    EXPECT_TRUE(world().has_behavior(1, "walk"));
    in().assign_variable("FLAG", Value::from_int(1));
    (void)tick();
    EXPECT_FALSE(world().has_behavior(1, "walk"));
    EXPECT_EQ(patterns().sprite_pattern_name(1), std::optional<std::string>("b"));
    EXPECT_EQ(fired("B"), 0u);
    (void)tick();
    EXPECT_EQ(fired("B"), 1u);
}

// None of these steps takes time, so the wrap at the end has to end the tick; otherwise the loop
// would never return. Five ticks therefore give five passes.
TEST_F(Pattern, ALoopOfCommandsRunsThemAllOncePerTick) {
    sprite(1);
    load("PATTERN \"l\" LOOP\nBEVENT \"E\"\nRETAG \"t\"\nBEVENT \"F\"\nEND PATTERN\n");
    run_pattern(1, "l");
    (void)ticks(5);
    EXPECT_EQ(fired("E"), 5u);
    EXPECT_EQ(fired("F"), 5u);
    EXPECT_EQ(world().get_sprite(1)->tag, "t");
}

// The two ways to name an unknown pattern differ. Setting one from outside is ignored, while a
// GOTOPATTERN stores the name although nothing stands behind it.
TEST_F(Pattern, UnknownNamesLeaveSpritesIdleOrEmptyNamedBehaviours) {
    moving("walk", 1);
    sprite(1);
    sprite(2);
    sprite(3);
    load(
        "PATTERN \"p\"\nGOTOPATTERN \"nowhere\"\nEND PATTERN\n"
        "PATTERN \"q\"\nB$ DURATION 2\nBEVENT \"Q\"\nEND PATTERN\n"
        "PATTERN \"r\"\n\"walk\"\nEND PATTERN\n");
    run_pattern(1, "p");
    run_pattern(1, "missing");  // no such pattern: the earlier one stays
    EXPECT_EQ(patterns().sprite_pattern_name(1), std::optional<std::string>("p"));
    run_pattern(2, "q");
    run_pattern(3, "r");
    // Cleared before the first tick, so "walk" is never attached to sprite 3.
    patterns().clear_sprite_pattern(3);
    (void)ticks(5);
    // An unknown target leaves the sprite with its progress and nothing to do.
    EXPECT_EQ(patterns().sprite_pattern_name(1), std::optional<std::string>("nowhere"));
    // A behaviour named by a variable is the empty name: it attaches nothing and still lasts.
    EXPECT_EQ(fired("Q"), 1u);
    EXPECT_TRUE(world().behavior_names(2).empty());
    EXPECT_TRUE(world().behavior_names(3).empty());
    EXPECT_FALSE(patterns().has_pattern(3));
}

// A sprite holds its pattern by name and its position as a step number, not a copy of the steps.
// Loading a new definition keeps that number, and the wait belonging to the old step 1 no longer
// holds the sprite.
TEST_F(Pattern, RedefiningAPatternTakesEffectForSpritesRunningIt) {
    sprite(1);
    load("PATTERN \"r\"\nBEVENT \"OLD1\"\nWAITFOR \"NEVER\"\nEND PATTERN\n");
    run_pattern(1, "r");
    (void)tick();
    EXPECT_EQ(fired("OLD1"), 1u);
    load("PATTERN \"r\"\nBEVENT \"NEW1\"\nBEVENT \"NEW2\"\nEND PATTERN\n");
    (void)tick();
    // Its position, step 1, now names the new pattern's second step.
    EXPECT_EQ(fired("NEW1"), 0u);
    EXPECT_EQ(fired("NEW2"), 1u);
    EXPECT_TRUE(patterns().has_pattern(1));  // and it rests at its end
}

TEST_F(Pattern, ParametersGivenWithThePatternReachItsBehaviours) {
    world().define_behavior("walk", {bcmd::Velocity{vv::ParamRef{"speed", 1}, fixed(0)}},
                            {{"speed", 1}});
    sprite(1);
    load("PATTERN \"p\"\n\"walk\" DURATION 2\nEND PATTERN\n");
    patterns().set_sprite_pattern(1, "p", {{"speed", 5}});
    (void)ticks(3);
    // Two ticks at the given speed of 5. Had the definition's default of 1 been used, x would be
    // 2.
    EXPECT_EQ(x_of(1), 10);
}

// The snapshot is taken before the first tick and must hold the WHEN state as well as the
// position. The condition of B is constantly true, so a remembered true would keep it from firing
// again. The event counts are not part of the snapshot and go on from 1 to 2.
TEST_F(Pattern, ScenesGetTheProgressBackAsItWas) {
    sprite(1);
    load("PATTERN \"p\"\nBEVENT \"A\"\nBEVENT \"B\" WHEN 1\nWAITFOR \"NEVER\"\nEND PATTERN\n");
    run_pattern(1, "p");
    const PatternSnapshot saved = patterns().snapshot_patterns();
    (void)tick();
    EXPECT_EQ(fired("A"), 1u);
    patterns().restore_patterns(saved);
    (void)tick();
    EXPECT_EQ(fired("A"), 2u);
    EXPECT_EQ(fired("B"), 2u);
}

}  // namespace
}  // namespace velto::core::test
