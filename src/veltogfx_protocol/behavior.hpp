// Sprite behaviour commands and their number-valued operands, as DefineBehavior carries them and
// the sprite world runs them, and the wire record of a pattern step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/closed_union.hpp"
#include "veltobase/record_fields.hpp"
#include "veltogfx_protocol/gfx_records.hpp"

namespace velto::gfxproto {

namespace variant_value {
// Plain number operand; a default-made one is 0, which differs from leaving out an optional
// operand.
struct Fixed {
    double value = 0;
    VELTO_FIELDS(Fixed, value);
};
// Holds the three numbers only; nothing here orders low and high or draws a random value, so that
// is left to the code that runs the command.
struct Variance {
    double base = 0;
    double low = 0;
    double high = 0;
    VELTO_FIELDS(Variance, base, low, high);
};
// Keeps whole-number bounds as 64-bit integers while base stays a double, so base can still hold a
// fraction.
struct VarianceInt {
    double base = 0;
    std::int64_t low = 0;
    std::int64_t high = 0;
    bool nonzero = false;
    VELTO_FIELDS(VarianceInt, base, low, high, nonzero);
};
// Refers to a parameter by name, with a number of its own beside it. The name is an owned string,
// so a copied command does not depend on the lifetime of its source.
struct ParamRef {
    std::string name{};
    double default_value = 0;
    VELTO_FIELDS(ParamRef, name, default_value);
};
}  // namespace variant_value

// The number in each row is the kind number, so rows stay in order and a new kind goes at the end:
// inserting one after Fixed would turn Variance from 1 into 2.
#define VELTO_VARIANT_VALUE_KINDS(X) \
    X(0, variant_value::Fixed)       \
    X(1, variant_value::Variance)    \
    X(2, variant_value::VarianceInt) \
    X(3, variant_value::ParamRef)

// A number-valued behaviour operand: fixed, with a random variance, or a parameter reference.
VELTO_CLOSED_UNION(VariantValue, VELTO_VARIANT_VALUE_KINDS);
// The unnamed parameter only selects the overload for this union. The returned view points at a
// string literal and so stays valid for the whole run.
inline std::string_view proto_missing_text(const VariantValue&) {
    return "VariantValueProto missing value";
}

namespace behavior {
using VV = VariantValue;
using OptVV = std::optional<VariantValue>;

// frames is a list and not a range, so it can repeat or reorder frame numbers: 0, 1, 2, 1 is as
// valid a value as 0, 1, 2.
struct Animate {
    std::string image{};
    std::vector<std::int32_t> frames{};
    std::vector<std::int32_t> events_on{};
    VV framerate{};
    VELTO_FIELDS(Animate, image, frames, events_on, framerate);
};
// Each axis has its own absolute flag, so one command can combine an absolute x with a relative y.
// Both flags start false.
struct Move {
    VV x{};
    VV y{};
    bool absolute_x = false;
    bool absolute_y = false;
    VELTO_FIELDS(Move, x, y, absolute_x, absolute_y);
};
struct Velocity {
    VV vx{};
    VV vy{};
    VELTO_FIELDS(Velocity, vx, vy);
};
struct Bounce {
    VV x_restitution{};
    VV y_restitution{};
    VELTO_FIELDS(Bounce, x_restitution, y_restitution);
};
struct Friction {
    VV x_friction{};
    VV y_friction{};
    VELTO_FIELDS(Friction, x_friction, y_friction);
};
struct Acceleration {
    VV dx{};
    VV dy{};
    VELTO_FIELDS(Acceleration, dx, dy);
};
struct Impulse {
    VV ix{};
    VV iy{};
    VELTO_FIELDS(Impulse, ix, iy);
};
// Has no operands; the kind itself is the whole instruction.
struct Stop {
    VELTO_NO_FIELDS(Stop);
};
// A single absolute flag covers the whole list of points, unlike Move with its flag for each axis.
// The points are plain coordinates, so only the two speeds can vary or refer to a parameter. loop
// and pingpong are separate flags and can both be set.
struct Path {
    std::vector<PointF64> points{};
    OptVV speed{};
    OptVV seek_first_speed{};
    bool absolute = false;
    bool loop = false;
    bool pingpong = false;
    VELTO_FIELDS(Path, points, speed, seek_first_speed, absolute, loop, pingpong);
};
// Both ends and the duration are plain operands, so none of them can be absent; Rotate below can
// leave out its start.
struct Alpha {
    VV from{};
    VV to{};
    VV duration{};
    bool loop = false;
    VELTO_FIELDS(Alpha, from, to, duration, loop);
};
struct Scale {
    VV from_x{};
    VV from_y{};
    VV to_x{};
    VV to_y{};
    VV duration{};
    bool loop = false;
    VELTO_FIELDS(Scale, from_x, from_y, to_x, to_y, duration, loop);
};
// Only to and duration have no absent state. A missing from is distinct from a start angle of 0,
// which is sent as an operand holding 0.
struct Rotate {
    std::optional<PointF64> origin{};
    VV to{};
    VV duration{};
    OptVV from{};
    bool loop = false;
    VELTO_FIELDS(Rotate, origin, to, duration, from, loop);
};
struct FlipX {
    bool on = false;
    VELTO_FIELDS(FlipX, on);
};
struct FlipY {
    bool on = false;
    VELTO_FIELDS(FlipY, on);
};
// target has no absent state: left alone it is 0, which is also a value a sprite id can take, so
// the sender has to fill it in.
struct Follow {
    VV distance{};
    OptVV speed{};
    OptVV seek_first_speed{};
    std::uint16_t target = 0;
    VELTO_FIELDS(Follow, distance, speed, seek_first_speed, target);
};
// The centre can be carried as coordinates, as a sprite id, or as neither, and each coordinate can
// be absent by itself. The struct does not rule out giving both forms. Centre coordinates are
// plain doubles, so unlike distance they cannot vary or name a parameter.
struct Orbit {
    std::optional<double> center_x{};
    std::optional<double> center_y{};
    VV distance{};
    OptVV start_angle{};
    OptVV speed{};
    OptVV decay{};
    OptVV seek_first_speed{};
    std::optional<std::uint16_t> center_sprite{};
    bool clockwise = false;
    VELTO_FIELDS(Orbit, center_x, center_y, distance, start_angle, speed, decay, seek_first_speed,
                 center_sprite, clockwise);
};
struct Oscillate {
    VV amp_x{};
    VV amp_y{};
    OptVV speed{};
    OptVV decay{};
    OptVV phase{};
    bool persistent = false;
    VELTO_FIELDS(Oscillate, amp_x, amp_y, speed, decay, phase, persistent);
};
struct Shake {
    VV amplitude{};
    VELTO_FIELDS(Shake, amplitude);
};
struct Blink {
    VV rate{};
    VELTO_FIELDS(Blink, rate);
};
// An absent frame is kept apart from frame 0.
struct Image {
    std::string image{};
    std::optional<std::int32_t> frame{};
    VELTO_FIELDS(Image, image, frame);
};
struct Origin {
    VV x{};
    VV y{};
    VELTO_FIELDS(Origin, x, y);
};
// Everything but the shader name and loop can be absent, so a command can name a shader without
// describing a change of a parameter.
struct Shader {
    std::string shader{};
    std::optional<std::string> param{};
    OptVV from{};
    OptVV to{};
    OptVV duration{};
    bool loop = false;
    VELTO_FIELDS(Shader, shader, param, from, to, duration, loop);
};
}  // namespace behavior

// Rows run from 0 to 21 and follow the same rule as the operand kinds: changing their order
// changes the numbers of existing commands.
#define VELTO_BEHAVIOR_KINDS(X)  \
    X(0, behavior::Animate)      \
    X(1, behavior::Move)         \
    X(2, behavior::Velocity)     \
    X(3, behavior::Bounce)       \
    X(4, behavior::Friction)     \
    X(5, behavior::Acceleration) \
    X(6, behavior::Impulse)      \
    X(7, behavior::Stop)         \
    X(8, behavior::Path)         \
    X(9, behavior::Alpha)        \
    X(10, behavior::Scale)       \
    X(11, behavior::Rotate)      \
    X(12, behavior::FlipX)       \
    X(13, behavior::FlipY)       \
    X(14, behavior::Follow)      \
    X(15, behavior::Orbit)       \
    X(16, behavior::Oscillate)   \
    X(17, behavior::Shake)       \
    X(18, behavior::Blink)       \
    X(19, behavior::Image)       \
    X(20, behavior::Origin)      \
    X(21, behavior::Shader)

// One behaviour command; copied by value.
VELTO_CLOSED_UNION(BehaviorCmd, VELTO_BEHAVIOR_KINDS);
inline std::string_view proto_missing_text(const BehaviorCmd&) {
    return "BehaviorCmdProto missing command";
}

// One step of DefinePattern as it travels. Pattern steps hold expressions, which cannot travel,
// so the wire carries their names and numbers only; kind 0 runs a behaviour, 1 applies a
// command, 2 waits.
struct WirePatternStep {
    // A plain integer and not an enum, so it can hold values beyond the three kinds described
    // above; code that reads a step has to allow for that.
    std::uint32_t kind = 0;
    std::string name{};
    // Optional, so a step without a duration differs from one with a duration of 0 ticks; the
    // timeout works the same way.
    std::optional<std::uint32_t> duration_ticks{};
    std::optional<std::uint32_t> timeout_ticks{};
    std::uint32_t command = 0;
    std::optional<std::string> text{};
    bool sync = false;
    VELTO_FIELDS(WirePatternStep, kind, name, duration_ticks, timeout_ticks, command, text, sync);
};

}  // namespace velto::gfxproto
