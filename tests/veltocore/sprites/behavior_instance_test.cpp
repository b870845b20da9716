// Behaviour operands and instances: seeded variance draws, parameter references, and the
// numbers and state every command kind starts with.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "veltocore/sprites/behavior_instance.hpp"

namespace velto::core {
namespace {

namespace vv = gfxproto::variant_value;
namespace cmd = gfxproto::behavior;
using gfxproto::VariantValue;

// Writes the shortest decimal text that reads back as the same double, so 2 becomes "2" and an
// inexact value such as 1.5707963267948966 keeps all its digits. The expected strings below rely
// on that exact form. to_chars adds no terminator, hence the string is built from the two
// pointers; 32 characters hold any double in this form.
std::string number(double v) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return std::string(buffer, end);
}

VariantValue fixed(double v) {
    return vv::Fixed{v};
}

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Each row draws 400 times from its own generator. The bounds check every draw, and the set of
// values seen shows whether the whole range comes up. Rows whose condition cannot be met are there
// to show that a draw returns instead of trying again for ever.
TEST(VariantValues, DrawsStayInTheirRangesAndAlwaysEnd) {
    struct Case {
        const char* what;
        VariantValue value;
        double low, high;           // every draw lies in [low, high]
        std::set<double> expected;  // when not empty: exactly these values come up
    };
    // The conversion rounds kMax up to 2^63, so big is 2^64. In the row with base 1e19, a plain
    // floating-point sum would give about 1.92e19, above big; the expected value is the one
    // reached when the base is first held at the 64-bit limit and the sum is then made in double.
    const double big = 2.0 * static_cast<double>(kMax);
    // An integer variance adds a whole draw between its bounds to the truncated base: 2.9 becomes
    // 2, and -1 to 1 gives 1, 2 or 3. The non-zero flag applies to that sum, not to the draw: base
    // -2 with bounds 3 and 1 can make -1, 0 and 1, and only the 0 is left out. Where 0 is the only
    // possible sum, it is returned despite the flag.
    const Case cases[] = {
        {"fixed", fixed(2.5), 2.5, 2.5, {2.5}},
        {"reference drawn unresolved", vv::ParamRef{"speed", 4}, 4, 4, {4}},
        {"variance without width", vv::Variance{1, 3, 3}, 4, 4, {4}},
        {"variance", vv::Variance{5, 0, 2}, 5, 7, {}},
        {"variance the wrong way round", vv::Variance{0, 2, 1}, 1, 2, {}},
        {"integer variance truncates its base",
         vv::VarianceInt{2.9, -1, 1, false},
         1,
         3,
         {1, 2, 3}},
        {"negative base truncates toward zero", vv::VarianceInt{-2.9, 0, 0, false}, -2, -2, {-2}},
        {"non-zero", vv::VarianceInt{0, -1, 1, true}, -1, 1, {-1, 1}},
        {"bounds swapped", vv::VarianceInt{0, 3, 1, false}, 1, 3, {1, 2, 3}},
        {"bounds swapped, non-zero", vv::VarianceInt{-2, 3, 1, true}, -1, 1, {-1, 1}},
        {"non-zero that cannot be met", vv::VarianceInt{0, 0, 0, true}, 0, 0, {0}},
        {"non-zero single value", vv::VarianceInt{5, -5, -5, true}, 0, 0, {0}},
        {"NaN base", vv::VarianceInt{NAN, 7, 7, false}, 7, 7, {7}},
        {"sum above the 64-bit range", vv::VarianceInt{1e19, kMax, kMax, false}, big, big, {big}},
        {"sum below the 64-bit range",
         vv::VarianceInt{-1e19, kMin, kMin, false},
         -big,
         -big,
         {-big}},
        {"whole 64-bit range", vv::VarianceInt{0, kMin, kMax, true}, -big, big, {}},
    };
    for (const Case& c : cases) {
        // Seeded afresh for each row, so adding or moving a row does not change the draws of the
        // others.
        SpriteRandom random(7);
        std::set<double> seen;
        for (int i = 0; i < 400; ++i) {
            const double v = draw_variant_value(c.value, random);
            EXPECT_GE(v, c.low) << c.what;
            EXPECT_LE(v, c.high) << c.what;
            seen.insert(v);
        }
        // An exact set fails both on a stray value and on one that never comes up. Rows without a
        // set are wide ranges, where more than 100 different values among 400 draws are required.
        if (!c.expected.empty())
            EXPECT_EQ(seen, c.expected) << c.what;
        else
            EXPECT_GT(seen.size(), 100u) << c.what;  // actually random
    }
    // The half-open range of a plain variance: the top is never reached.
    SpriteRandom random(1);
    // The table's bounds are inclusive and would accept a 7 here, so the strict comparison needs
    // its own loop.
    for (int i = 0; i < 1000; ++i) EXPECT_LT(draw_variant_value(vv::Variance{5, 0, 2}, random), 7);
}

TEST(VariantValues, SeededGeneratorsRepeatTheirDraws) {
    SpriteRandom a(99), b(99), c(100);
    const VariantValue value = vv::Variance{0, 0, 1};
    // Kept in a variable because drawing from a again would give its second value, which is not
    // the one to compare with the first of b and c.
    const double first = draw_variant_value(value, a);
    EXPECT_EQ(first, draw_variant_value(value, b));
    EXPECT_NE(first, draw_variant_value(value, c));
}

TEST(VariantValues, ReferencesResolveAgainstTheAttachmentsParameters) {
    const BehaviorParamValues params{{"speed", 7}};
    // The attachment's 7 wins over the reference's own 2; the 2 is used only when no parameter has
    // that name.
    EXPECT_EQ(resolve_param_ref(vv::ParamRef{"speed", 2}, params), fixed(7));
    EXPECT_EQ(resolve_param_ref(vv::ParamRef{"SPEED", 2}, params), fixed(2));  // exact names
    EXPECT_EQ(resolve_param_ref(vv::ParamRef{"speed", 2}, {}), fixed(2));
    const VariantValue variance = vv::Variance{1, 2, 3};
    // Anything but a reference comes back as it was: a variance is not drawn at this point.
    EXPECT_EQ(resolve_param_ref(variance, params), variance);

    // One command covers the outcomes for its operands: distance finds "speed" and becomes 7,
    // speed asks for the absent "gap" and falls back to 5, the variance stays undrawn, and the
    // plain target is not touched. The command is changed in place.
    gfxproto::BehaviorCmd follow = cmd::Follow{.distance = vv::ParamRef{"speed", 0},
                                               .speed = VariantValue(vv::ParamRef{"gap", 5}),
                                               .seek_first_speed = variance,
                                               .target = 3};
    resolve_param_refs(follow, params);
    const auto& resolved = std::get<cmd::Follow>(follow);
    EXPECT_EQ(resolved.distance, fixed(7));
    EXPECT_EQ(resolved.speed, std::optional(fixed(5)));
    EXPECT_EQ(resolved.seek_first_speed, std::optional(variance));
    EXPECT_EQ(resolved.target, 3);
}

// The instance's numbers in its kind's key order, then its other initial state.
std::string described(const BehaviorInstance& instance) {
    // find yields stored values only, so a key that merely reads as a default does not show up: a
    // rotation without a start prints "to=90 duration=30", with no "from".
    std::string out;
    for (const ParamSlot& slot : param_slots(instance.params.kind()))
        if (const auto v = instance.params.find(slot.key))
            out += std::string(param_key_name(slot.key)) + "=" + number(*v) + " ";
    if (instance.seek_first_speed) out += "seek=" + number(*instance.seek_first_speed) + " ";
    // An angle of 0 is left out, so an expected string without "angle" stands for 0.
    if (instance.angle != 0) out += "angle=" + number(instance.angle) + " ";
    for (const std::int32_t frame : instance.event_frames)
        out += "event=" + std::to_string(frame) + " ";
    // Drops the last separator. The check matters for kinds without numbers, such as Stop, since
    // pop_back on an empty string is undefined.
    if (!out.empty()) out.pop_back();
    return out;
}

TEST(BehaviorInstances, EveryKindStartsWithItsKeysAndDefaults) {
    const std::vector<gfxproto::PointF64> points{{0, 0}, {10, 0}};
    // Operands left out show which defaults are stored at the start: Path gets speed=2, while an
    // Orbit without a start angle gets no such key. Oscillate's speed is given in degrees and
    // stored in radians, so 90 becomes 1.5707963267948966 and the default 0.10471975511965977
    // equals 6 degrees; its phase goes into the angle unconverted.
    const std::pair<gfxproto::BehaviorCmd, std::string> cases[] = {
        {cmd::Animate{"RUN", {1, 2, 3}, {3}, fixed(12)}, "framerate=12 event=3"},
        {cmd::Move{fixed(2), fixed(0), true, false}, "x=2 y=0"},
        {cmd::Velocity{fixed(1), fixed(-1)}, "vx=1 vy=-1"},
        {cmd::Bounce{fixed(0.5), fixed(0.8)}, "x_restitution=0.5 y_restitution=0.8"},
        {cmd::Friction{fixed(0.1), fixed(0.2)}, "x_friction=0.1 y_friction=0.2"},
        {cmd::Acceleration{fixed(1), fixed(2)}, "dx=1 dy=2"},
        {cmd::Impulse{fixed(3), fixed(4)}, "ix=3 iy=4"},
        {cmd::Stop{}, ""},
        {cmd::Path{.points = points}, "speed=2"},
        {cmd::Path{.points = points, .speed = fixed(5), .seek_first_speed = fixed(3)},
         "speed=5 seek=3"},
        {cmd::Alpha{fixed(1), fixed(0), fixed(10), false}, "from=1 to=0 duration=10"},
        {cmd::Scale{fixed(1), fixed(2), fixed(3), fixed(4), fixed(5), true},
         "from_x=1 from_y=2 to_x=3 to_y=4 duration=5"},
        {cmd::Rotate{.to = fixed(90), .duration = fixed(30)}, "to=90 duration=30"},
        {cmd::Rotate{.to = fixed(90), .duration = fixed(30), .from = fixed(10)},
         "from=10 to=90 duration=30"},
        {cmd::FlipX{true}, ""},
        {cmd::FlipY{true}, ""},
        {cmd::Follow{.distance = fixed(20), .target = 1}, "distance=20 speed=2"},
        {cmd::Follow{.distance = fixed(20), .speed = fixed(4), .seek_first_speed = fixed(6)},
         "distance=20 speed=4 seek=6"},
        {cmd::Orbit{.distance = fixed(40), .start_angle = fixed(90)},
         "distance=40 start_angle=90 speed=1 decay=0"},
        {cmd::Orbit{.distance = fixed(40),
                    .speed = fixed(3),
                    .decay = fixed(1),
                    .seek_first_speed = fixed(2)},
         "distance=40 speed=3 decay=1 seek=2"},
        {cmd::Oscillate{
             .amp_x = fixed(10), .amp_y = fixed(5), .speed = fixed(90), .phase = fixed(1.5)},
         "amp_x=10 amp_y=5 speed=1.5707963267948966 decay=0 angle=1.5"},
        {cmd::Oscillate{.amp_x = fixed(1), .amp_y = fixed(0), .decay = fixed(0.5)},
         "amp_x=1 amp_y=0 speed=0.10471975511965977 decay=0.5"},
        {cmd::Shake{fixed(3)}, "amplitude=3"},
        {cmd::Blink{fixed(10)}, "rate=10"},
        {cmd::Image{"BOOM", 2}, ""},
        {cmd::Origin{fixed(0.5), fixed(1)}, "x=0.5 y=1"},
        {cmd::Shader{.shader = "GLOW", .param = "power", .from = fixed(0), .to = fixed(1)},
         "from=0 to=1"},
        {cmd::Shader{.shader = "GLOW", .duration = fixed(60)}, "duration=60"},
    };
    // Collects the kinds the table has covered. The count compared after the loop makes the test
    // fail when a kind has no row.
    std::set<std::size_t> kinds;
    for (const auto& [command, expected] : cases) {
        SpriteRandom random(3);
        const BehaviorInstance instance = instantiate_behavior(command, random);
        EXPECT_EQ(described(instance), expected) << command.kind_name();
        // The instance keeps the command as given; the drawn numbers live in its params.
        EXPECT_EQ(instance.command, command);
        EXPECT_EQ(instance.params.kind(), command.index());
        EXPECT_EQ(instance.step_count, 0u);
        EXPECT_EQ(instance.direction, 1);
        EXPECT_TRUE(instance.blink_on);
        EXPECT_FALSE(instance.seeking || instance.finished || instance.path_done);
        kinds.insert(command.index());
    }
    EXPECT_EQ(kinds.size(), gfxproto::BehaviorCmd::kind_count);
}

// get falls back to the kind's default when a key is not stored, and has tells the two situations
// apart. A shader without operands therefore reads 1 for its end value although nothing is stored,
// and a key foreign to the kind reads 0.
TEST(BehaviorInstances, MissingKeysReadAsTheirKindsDefaults) {
    struct Case {
        gfxproto::BehaviorCmd command;
        ParamKey key;
        double reads;
        bool stored;
    };
    const Case cases[] = {
        {cmd::Rotate{.to = fixed(90), .duration = fixed(30)}, ParamKey::from, 0, false},
        {cmd::Orbit{.distance = fixed(40)}, ParamKey::start_angle, 0, false},
        {cmd::Oscillate{}, ParamKey::current_amp_x, 0, false},
        {cmd::Shader{.shader = "GLOW"}, ParamKey::to, 1, false},
        {cmd::Shader{.shader = "GLOW"}, ParamKey::duration, 1, false},
        {cmd::Velocity{}, ParamKey::amplitude, 0, false},  // not a key of the kind
    };
    for (const Case& c : cases) {
        SpriteRandom random(3);
        const BehaviorInstance instance = instantiate_behavior(c.command, random);
        EXPECT_EQ(instance.params.get(c.key), c.reads) << c.command.kind_name();
        EXPECT_EQ(instance.params.has(c.key), c.stored) << c.command.kind_name();
    }
    // An empty set of each kind reads its defaults.
    const std::tuple<std::size_t, ParamKey, double> defaults[] = {
        {behavior_kind_v<cmd::Animate>, ParamKey::framerate, 60},
        {behavior_kind_v<cmd::Path>, ParamKey::speed, 2},
        {behavior_kind_v<cmd::Alpha>, ParamKey::from, 1},
        {behavior_kind_v<cmd::Scale>, ParamKey::to_y, 1},
        {behavior_kind_v<cmd::Orbit>, ParamKey::distance, 50},
        {behavior_kind_v<cmd::Oscillate>, ParamKey::speed, 0.10471975511965977},
        {behavior_kind_v<cmd::Shake>, ParamKey::amplitude, 5},
        {behavior_kind_v<cmd::Blink>, ParamKey::rate, 10},
    };
    // No command is instantiated here, so each value can come only from the kind's own defaults.
    for (const auto& [kind, key, value] : defaults)
        EXPECT_EQ(BehaviorParams(kind).get(key), value) << param_key_name(key);

    // Keys the step adds later are stored; a key of another kind is not.
    BehaviorParams oscillate(behavior_kind_v<cmd::Oscillate>);
    oscillate.set(ParamKey::current_amp_y, 4);
    // Setting a key that is not among the kind's slots is ignored without an error, so has still
    // answers false for it below.
    oscillate.set(ParamKey::rate, 9);
    EXPECT_EQ(oscillate.find(ParamKey::current_amp_y), std::optional(4.0));
    EXPECT_FALSE(oscillate.has(ParamKey::rate));
}

// With base 0 and bounds 0 and 1, a drawn operand equals the generator's raw next_f64, so a second
// generator with the same seed predicts each number. An extra draw or a swapped order would shift
// the values: vx must be the first and vy the second.
TEST(BehaviorInstances, DrawsHappenOncePerInstanceInKeyOrder) {
    const gfxproto::BehaviorCmd command =
        cmd::Velocity{vv::Variance{0, 0, 1}, vv::Variance{0, 0, 1}};
    SpriteRandom random(11), replay(11);
    const BehaviorInstance instance = instantiate_behavior(command, random);
    EXPECT_EQ(instance.params.get(ParamKey::vx), replay.next_f64());
    EXPECT_EQ(instance.params.get(ParamKey::vy), replay.next_f64());
    // The same command on the same generator goes on from the third draw, so the second instance
    // gets numbers of its own.
    const BehaviorInstance second = instantiate_behavior(command, random);
    EXPECT_NE(second.params.get(ParamKey::vx), instance.params.get(ParamKey::vx));
}

}  // namespace
}  // namespace velto::core
