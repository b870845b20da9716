/*
 * Turns a behavior command into the concrete numbers of one running instance. resolve_param_refs
 * first replaces parameter references inside the command; instantiate_behavior then draws the
 * operands from the caller's random source and stores them under their ParamKey, with a few
 * results going to separate members of the instance. A reference still present at the draw yields
 * its default, so resolving has to come first for given parameters to count. Draws advance the
 * generator in code order, so reordering them changes the results for the same random sequence.
 */
#include "veltocore/sprites/behavior_instance.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "veltobase/overloaded.hpp"
#include "veltobase/record_fields.hpp"

namespace velto::core {
namespace {

namespace vv = gfxproto::variant_value;
namespace cmd = gfxproto::behavior;

// An integer variance whose non-zero rule cannot be met gives up after this many redraws.
constexpr int kNonzeroRedraws = 64;

// Toward zero, saturating at the 64-bit limits; NaN gives 0.
std::int64_t truncate_base(double base) {
    // 2^63 is exact as a double while the largest int64 is not, so the bound is tested with >=
    // against 2^63. Casting a double outside the range would be undefined behaviour.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(base)) return 0;
    if (base >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
    if (base <= -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(base);
}

// Uniform over low ..= high (low <= high), without bias.
std::int64_t uniform_integer(std::int64_t low, std::int64_t high, SpriteRandom& random) {
    // Subtracting as unsigned avoids signed overflow when the bounds lie far apart: -5 and 3 give
    // a span of 8.
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    // The full 64-bit range is handled apart because count would wrap to 0 and the remainder below
    // would divide by zero.
    if (span == std::numeric_limits<std::uint64_t>::max())
        return static_cast<std::int64_t>(random.next_u64());
    const std::uint64_t count = span + 1;
    // Draws under this threshold are rejected so that the rest divide evenly among the results.
    // With count 3 the threshold is 1: only r = 0 is drawn again, which leaves 2^64 - 1 values, a
    // multiple of 3.
    const std::uint64_t threshold = (0 - count) % count;  // 2^64 mod count
    std::uint64_t r = random.next_u64();
    while (r < threshold) r = random.next_u64();
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + r % count);
}

// The base loses its fraction before the offset is added: base 2.9 with bounds -2 and 2 gives 0 to
// 4, and a nonzero rule redraws when k is -2.
double draw_integer_variance(const vv::VarianceInt& v, SpriteRandom& random) {
    const std::int64_t base = truncate_base(v.base);
    // Bounds given the wrong way round still name a range.
    const std::int64_t low = std::min(v.low, v.high);
    const std::int64_t high = std::max(v.low, v.high);
    // An overflowing sum is nullopt, which compares unequal to 0 and so also satisfies the nonzero
    // rule.
    auto sum = [&](std::int64_t k) -> std::optional<std::int64_t> {
        std::int64_t out = 0;
        if (__builtin_add_overflow(base, k, &out)) return std::nullopt;
        return out;
    };
    std::int64_t k = uniform_integer(low, high, random);
    // Equal bounds skip the redraws, since each would return the same k. Zero can still come back
    // once the tries are used up.
    if (v.nonzero && low != high)
        for (int tries = 0; tries < kNonzeroRedraws && sum(k) == 0; ++tries)
            k = uniform_integer(low, high, random);
    if (const auto exact = sum(k)) return static_cast<double>(*exact);
    // When the integer sum overflows, adding as doubles gives a rounded result instead of a
    // wrapped one.
    return static_cast<double>(base) + static_cast<double>(k);
}

void resolve_field(gfxproto::VariantValue& field, const BehaviorParamValues& params) {
    field = resolve_param_ref(field, params);
}
void resolve_field(std::optional<gfxproto::VariantValue>& field,
                   const BehaviorParamValues& params) {
    if (field) resolve_field(*field, params);
}
// Leaves fields of other types alone; for the two types above, overload resolution prefers the
// plain functions to this template.
template <typename Other>
void resolve_field(Other&, const BehaviorParamValues&) {}

}  // namespace

// Fixed values and references take nothing from the generator.
double draw_variant_value(const gfxproto::VariantValue& value, SpriteRandom& random) {
    return std::visit(
        Overloaded{
            [](const vv::Fixed& v) { return v.value; },
            [](const vv::ParamRef& v) { return v.default_value; },
            [&](const vv::Variance& v) {
                // A draw of 0.5 with base 10, low -2 and high 4 gives 0.5 * 6 + 8 = 11.
                return random.next_f64() * (v.high - v.low) + (v.base + v.low);
            },
            [&](const vv::VarianceInt& v) { return draw_integer_variance(v, random); },
        },
        value.as_variant());
}

gfxproto::VariantValue resolve_param_ref(const gfxproto::VariantValue& value,
                                         const BehaviorParamValues& params) {
    const auto* ref = std::get_if<vv::ParamRef>(&value.as_variant());
    if (!ref) return value;
    const auto found = params.find(ref->name);
    // The result is Fixed even when the name is unknown, so a later draw no longer depends on the
    // parameters.
    return vv::Fixed{found == params.end() ? ref->default_value : found->second};
}

// Changes the command in place, whichever record it holds.
void resolve_param_refs(gfxproto::BehaviorCmd& command, const BehaviorParamValues& params) {
    std::visit(
        [&](auto& record) {
            for_each_field(record, [&](auto, auto& field) { resolve_field(field, params); });
        },
        command.as_variant());
}

BehaviorInstance instantiate_behavior(gfxproto::BehaviorCmd command, SpriteRandom& random) {
    BehaviorInstance out;
    // The command's index picks the defaults that put_or_default reads back, so this precedes the
    // operands.
    out.params = BehaviorParams(command.index());
    BehaviorParams& p = out.params;
    auto put = [&](ParamKey key, const gfxproto::VariantValue& value) {
        p.set(key, draw_variant_value(value, random));
    };
    // An operand left out leaves its key untouched, whereas put_or_default sets the key even then.
    auto put_given = [&](ParamKey key, const std::optional<gfxproto::VariantValue>& value) {
        if (value) put(key, *value);
    };
    // An operand left out is stored as the kind's default.
    auto put_or_default = [&](ParamKey key, const std::optional<gfxproto::VariantValue>& value) {
        p.set(key, value ? draw_variant_value(*value, random) : p.get(key));
    };
    auto seek = [&](const std::optional<gfxproto::VariantValue>& value) {
        if (value) out.seek_first_speed = draw_variant_value(*value, random);
    };
    using K = ParamKey;
    std::visit(Overloaded{
                   [&](const cmd::Animate& c) {
                       put(K::framerate, c.framerate);
                       out.event_frames = c.events_on;
                   },
                   [&](const cmd::Move& c) {
                       put(K::x, c.x);
                       put(K::y, c.y);
                   },
                   [&](const cmd::Velocity& c) {
                       put(K::vx, c.vx);
                       put(K::vy, c.vy);
                   },
                   [&](const cmd::Bounce& c) {
                       put(K::x_restitution, c.x_restitution);
                       put(K::y_restitution, c.y_restitution);
                   },
                   [&](const cmd::Friction& c) {
                       put(K::x_friction, c.x_friction);
                       put(K::y_friction, c.y_friction);
                   },
                   [&](const cmd::Acceleration& c) {
                       put(K::dx, c.dx);
                       put(K::dy, c.dy);
                   },
                   [&](const cmd::Impulse& c) {
                       put(K::ix, c.ix);
                       put(K::iy, c.iy);
                   },
                   [&](const cmd::Path& c) {
                       put_or_default(K::speed, c.speed);
                       seek(c.seek_first_speed);
                   },
                   [&](const cmd::Alpha& c) {
                       put(K::from, c.from);
                       put(K::to, c.to);
                       put(K::duration, c.duration);
                   },
                   [&](const cmd::Scale& c) {
                       put(K::from_x, c.from_x);
                       put(K::from_y, c.from_y);
                       put(K::to_x, c.to_x);
                       put(K::to_y, c.to_y);
                       put(K::duration, c.duration);
                   },
                   [&](const cmd::Rotate& c) {
                       put_given(K::from, c.from);
                       put(K::to, c.to);
                       put(K::duration, c.duration);
                   },
                   [&](const cmd::Follow& c) {
                       put(K::distance, c.distance);
                       put_or_default(K::speed, c.speed);
                       seek(c.seek_first_speed);
                   },
                   [&](const cmd::Orbit& c) {
                       put(K::distance, c.distance);
                       put_given(K::start_angle, c.start_angle);  // kept in degrees
                       put_or_default(K::speed, c.speed);
                       put_or_default(K::decay, c.decay);
                       seek(c.seek_first_speed);
                   },
                   [&](const cmd::Oscillate& c) {
                       // A given speed of 90 is stored as 90 * pi / 180, about 1.571. The default
                       // skips the conversion, so it has to be in radians already.
                       put(K::amp_x, c.amp_x);
                       put(K::amp_y, c.amp_y);
                       // Degrees per step in the command, radians per step from here on.
                       p.set(K::speed, c.speed ? draw_variant_value(*c.speed, random) *
                                                     std::numbers::pi / 180.0
                                               : p.get(K::speed));
                       put_or_default(K::decay, c.decay);
                       if (c.phase) out.angle = draw_variant_value(*c.phase, random);
                   },
                   [&](const cmd::Shake& c) { put(K::amplitude, c.amplitude); },
                   [&](const cmd::Blink& c) { put(K::rate, c.rate); },
                   [&](const cmd::Origin& c) {
                       put(K::x, c.x);
                       put(K::y, c.y);
                   },
                   [&](const cmd::Shader& c) {
                       put_given(K::from, c.from);
                       put_given(K::to, c.to);
                       put_given(K::duration, c.duration);
                   },
                   [](const auto&) {},  // Stop, FlipX, FlipY, Image: no numbers
               },
               command.as_variant());
    // Moved only after the visit, whose handlers read the operands through references into the
    // command.
    out.command = std::move(command);
    return out;
}

}  // namespace velto::core
