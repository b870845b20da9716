/*
 * Evaluates the operands of parsed behaviour commands and packs the results into protocol records.
 * Control runs from evaluate_behavior_commands, which walks the list, to evaluate, which picks a
 * record by the type held in the command's node; the longer commands have a builder of their own.
 * Plain operands pass through number, int32 or image_name, while operands that may vary go through
 * the slot overloads to eval_variant_value. The interpreter is the only state the functions share.
 * An unusable waypoint variable is reported and leaves an empty path, but an oversized frame run
 * throws and abandons the whole list.
 */
#include "veltocore/statements/behavior_commands.hpp"

#include <cmath>
#include <limits>

#include "veltobase/unicode_case.hpp"
#include "veltocore/eval/walker/execute.hpp"

namespace velto::core {

namespace {

namespace behavior = gfxproto::behavior;

// Limit for one START TO END run: 1048576 frames, both ends counted.
constexpr std::int32_t kMaxAnimationFrames = 1 << 20;
using Command = ast::BehaviorCommand;

// Numbers as behaviours take them: a Float as it is, an Integer converted, anything else 0.
double number(const ast::Expr& expression, Interpreter& interpreter) {
    // The expression is evaluated exactly once, since evaluating it may have side effects; the
    // type tests then work on the kept value.
    const Value value = evaluate_expression(expression, interpreter);
    if (value.is_float()) return value.as_float();
    if (value.is_integer()) return static_cast<double>(value.as_int());
    return 0;
}

// A Float clamped to the 32-bit range (NaN 0), an Integer's low 32 bits, anything else 0.
std::int32_t int32(const ast::Expr& expression, Interpreter& interpreter) {
    const Value value = evaluate_expression(expression, interpreter);
    // Integers wrap where Floats clamp: the Integer 4294967297 gives 1, but the Float 4294967297.0
    // gives 2147483647.
    if (value.is_integer())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.as_int()));
    if (!value.is_float()) return 0;
    const double v = value.as_float();
    // NaN must be caught first: it fails both range comparisons below and would reach the final
    // cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    // Only values strictly inside the range arrive here, so the cast is defined; it drops the
    // fraction toward zero, 2.9 to 2 and -2.9 to -2.
    return static_cast<std::int32_t>(v);
}

// Upper-cases the displayed value, so names that differ only in case give the same record. Both
// the animation and the image command must use it to agree on a name.
std::string image_name(const ast::Expr& expression, Interpreter& interpreter) {
    return unicode::to_upper(evaluate_expression(expression, interpreter).display());
}

using Slot = gfxproto::VariantValue;

// Shorthand for an operand that must be present; the overload below takes one that may be left
// out.
Slot slot(const ast::VariantExpr& operand, Interpreter& interpreter) {
    return eval_variant_value(operand, interpreter);
}

// A missing operand stays missing in the record instead of becoming 0, so whoever reads the record
// can tell "not given" from an explicit zero.
std::optional<Slot> slot(const ast::OptVariant& operand, Interpreter& interpreter) {
    if (!operand) return std::nullopt;
    return eval_variant_value(*operand, interpreter);
}

// The first expression is evaluated before the second, so side effects happen in written order.
gfxproto::PointF64 point(const ast::ExprPair& pair, Interpreter& interpreter) {
    const double x = number(pair.first, interpreter);
    return {x, number(pair.second, interpreter)};
}

// Reads a path from a variable instead of from literal points. Arrays and mutations give one point
// per element, in order; any other value is reported and gives an empty list, after which the path
// record is still built.
std::vector<gfxproto::PointF64> waypoints_of(const std::string& name, Interpreter& interpreter) {
    const Value value = interpreter.get_variable(name);
    std::vector<gfxproto::PointF64> points;
    if (value.is_array()) {
        for (const Value& element : value.as_array().to_values()) {
            if (element.is_coordinate()) {
                // A short coordinate is padded with 0 and components past the second are ignored:
                // (10) becomes (10, 0) and (10, 20, 5) becomes (10, 20).
                const auto& c = element.as_coordinate().components;
                points.push_back({c.empty() ? 0 : c[0], c.size() < 2 ? 0 : c[1]});
            } else {
                // An element that is not a coordinate counts as an x with y 0, so 7 becomes (7,
                // 0).
                points.push_back({element.to_f64(), 0});
            }
        }
    } else if (value.is_mutation()) {
        for (const Point2I& p : value.as_mutation().coords)
            points.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    } else {
        interpreter.report_runtime_error(
            "PATH", "@" + name + " must be an array of coordinates or a mutation",
            "Example: waypoints = [(10,20), (30,40), (50,60)]");
    }
    return points;
}

// Expands the frame list into single frame numbers, keeping order and duplicates: 1 TO 3, 3, 5
// becomes 1, 2, 3, 3, 5. The frames are evaluated first, then the image name, the frame rate and
// the event frames.
gfxproto::BehaviorCmd animate(const Command::Animate& c, Interpreter& interpreter) {
    behavior::Animate out;
    for (const ast::AnimateFrame& frame : c.frames) {
        const std::int32_t first = int32(frame.start, interpreter);
        // Without an end the entry is a single frame, and the run limit does not concern it.
        if (!frame.end) {
            out.frames.push_back(first);
            continue;
        }
        const std::int32_t last = int32(*frame.end, interpreter);
        // Runs may count down: 5 TO 2 gives 5, 4, 3, 2. The length check that follows subtracts in
        // 64 bits, because the distance between two 32-bit ends can reach 4294967295.
        const std::int64_t step = first <= last ? 1 : -1;
        // A run of billions of frames would exhaust memory; it ends the run as too large.
        if (std::abs(std::int64_t{last} - first) >= std::int64_t{kMaxAnimationFrames})
            throw ValueLimitError("Too many animation frames (" + std::to_string(first) + " TO " +
                                  std::to_string(last) + ")");
        // The end test comes after the push, so the last frame is included and 3 TO 3 yields one
        // frame. Since step points from first towards last, the counter is sure to meet last
        // exactly.
        for (std::int64_t i = first;; i += step) {
            out.frames.push_back(static_cast<std::int32_t>(i));
            if (i == last) break;
        }
    }
    out.image = image_name(c.image, interpreter);
    out.framerate = slot(c.framerate, interpreter);
    // Event frames are single numbers, and they are not compared with the frame list here.
    for (const ast::Expr& frame : c.events_on) out.events_on.push_back(int32(frame, interpreter));
    return out;
}

gfxproto::BehaviorCmd path(const Command::Path& c, Interpreter& interpreter) {
    behavior::Path out;
    // A named variable takes precedence: when it is given, the literal points are not even
    // evaluated.
    if (c.points_param) {
        out.points = waypoints_of(*c.points_param, interpreter);
    } else {
        for (const ast::ExprPair& pair : c.points) out.points.push_back(point(pair, interpreter));
    }
    out.speed = slot(c.speed, interpreter);
    out.seek_first_speed = slot(c.seek_first_speed, interpreter);
    out.absolute = c.absolute;
    out.loop = c.loop;
    out.pingpong = c.pingpong;
    return out;
}

gfxproto::BehaviorCmd rotate(const Command::BRotate& c, Interpreter& interpreter) {
    behavior::Rotate out;
    out.from = slot(c.from, interpreter);
    out.to = slot(c.to, interpreter);
    out.duration = slot(c.duration, interpreter);
    // Without an origin operand the record keeps its default origin.
    if (c.origin) out.origin = point(*c.origin, interpreter);
    out.loop = c.loop;
    return out;
}

gfxproto::BehaviorCmd follow(const Command::BFollow& c, Interpreter& interpreter) {
    behavior::Follow out;
    // The target is narrowed to the low 16 bits of the 32-bit number, the width of the record's
    // sprite field.
    out.target = static_cast<std::uint16_t>(int32(c.target, interpreter));
    out.distance = slot(c.distance, interpreter);
    out.speed = slot(c.speed, interpreter);
    out.seek_first_speed = slot(c.seek_first_speed, interpreter);
    return out;
}

gfxproto::BehaviorCmd orbit(const Command::BOrbit& c, Interpreter& interpreter) {
    behavior::Orbit out;
    // The centre is either a fixed point or a sprite, and only the matching fields are written.
    // The others keep their defaults, which is how a reader of the record can distinguish the two
    // forms.
    if (const auto* at = std::get_if<ast::OrbitCenter::Point>(&c.center.node)) {
        out.center_x = number(at->center_x, interpreter);
        out.center_y = number(at->center_y, interpreter);
    } else {
        const auto& sprite = std::get<ast::OrbitCenter::Sprite>(c.center.node);
        out.center_sprite = static_cast<std::uint16_t>(int32(sprite.center_sprite, interpreter));
    }
    out.distance = slot(c.distance, interpreter);
    out.start_angle = slot(c.start_angle, interpreter);
    out.speed = slot(c.speed, interpreter);
    out.clockwise = c.clockwise;
    out.decay = slot(c.decay, interpreter);
    out.seek_first_speed = slot(c.seek_first_speed, interpreter);
    return out;
}

// The branch is chosen at compile time for each type the node can hold. A new command type needs a
// branch here, and its record must list the operands in the order of the record's members.
gfxproto::BehaviorCmd evaluate(const Command& command, Interpreter& interpreter) {
    return std::visit(
        [&](const auto& c) -> gfxproto::BehaviorCmd {
            using T = std::decay_t<decltype(c)>;
            auto& in = interpreter;
            if constexpr (std::is_same_v<T, Command::Animate>) {
                return animate(c, in);
            } else if constexpr (std::is_same_v<T, Command::BMove>) {
                // Braces evaluate their elements from left to right, so x is evaluated before y.
                // The other records built in braces rely on the same rule; a call with parentheses
                // would not promise it.
                return behavior::Move{slot(c.x, in), slot(c.y, in), c.absolute_x, c.absolute_y};
            } else if constexpr (std::is_same_v<T, Command::BVelocity>) {
                return behavior::Velocity{slot(c.vx, in), slot(c.vy, in)};
            } else if constexpr (std::is_same_v<T, Command::BAcceleration>) {
                return behavior::Acceleration{slot(c.dx, in), slot(c.dy, in)};
            } else if constexpr (std::is_same_v<T, Command::BImpulse>) {
                return behavior::Impulse{slot(c.ix, in), slot(c.iy, in)};
            } else if constexpr (std::is_same_v<T, Command::BStop>) {
                return behavior::Stop{};
            } else if constexpr (std::is_same_v<T, Command::BBounce>) {
                return behavior::Bounce{slot(c.x_restitution, in), slot(c.y_restitution, in)};
            } else if constexpr (std::is_same_v<T, Command::BFriction>) {
                return behavior::Friction{slot(c.x_friction, in), slot(c.y_friction, in)};
            } else if constexpr (std::is_same_v<T, Command::Path>) {
                return path(c, in);
            } else if constexpr (std::is_same_v<T, Command::BAlpha>) {
                return behavior::Alpha{slot(c.from, in), slot(c.to, in), slot(c.duration, in),
                                       c.loop};
            } else if constexpr (std::is_same_v<T, Command::BScale>) {
                return behavior::Scale{slot(c.from_x, in), slot(c.from_y, in),   slot(c.to_x, in),
                                       slot(c.to_y, in),   slot(c.duration, in), c.loop};
            } else if constexpr (std::is_same_v<T, Command::BRotate>) {
                return rotate(c, in);
            } else if constexpr (std::is_same_v<T, Command::BOrigin>) {
                return behavior::Origin{slot(c.x, in), slot(c.y, in)};
            } else if constexpr (std::is_same_v<T, Command::BFlipX>) {
                return behavior::FlipX{c.on};
            } else if constexpr (std::is_same_v<T, Command::BFlipY>) {
                return behavior::FlipY{c.on};
            } else if constexpr (std::is_same_v<T, Command::BFollow>) {
                return follow(c, in);
            } else if constexpr (std::is_same_v<T, Command::BOrbit>) {
                return orbit(c, in);
            } else if constexpr (std::is_same_v<T, Command::BOscillate>) {
                behavior::Oscillate out{slot(c.amp_x, in), slot(c.amp_y, in), slot(c.speed, in),
                                        slot(c.decay, in), slot(c.phase, in), c.persistent};
                return out;
            } else if constexpr (std::is_same_v<T, Command::BShake>) {
                return behavior::Shake{slot(c.amplitude, in)};
            } else if constexpr (std::is_same_v<T, Command::BBlink>) {
                return behavior::Blink{slot(c.rate, in)};
            } else if constexpr (std::is_same_v<T, Command::BImage>) {
                behavior::Image out;
                out.image = image_name(c.image, in);
                // The frame is set only when one was written, so a command that names just an
                // image leaves the field at its default.
                if (c.frame) out.frame = int32(*c.frame, in);
                return out;
            } else {
                // Makes the last branch safe to reach by elimination: a command type without a
                // branch of its own fails to compile instead of being treated as a shader.
                static_assert(std::is_same_v<T, Command::BShader>);
                behavior::Shader out;
                // The shader name is kept as written.
                out.shader = evaluate_expression(c.shader, in).display();
                if (c.param_name) out.param = c.param_name->text();
                out.from = slot(c.from, in);
                out.to = slot(c.to, in);
                out.duration = slot(c.duration, in);
                out.loop = c.loop;
                return out;
            }
        },
        command.node);
}

}  // namespace

// Resolves the expressions inside an operand but not the variation itself: a variance keeps its
// base and bounds, and no random number is drawn here. Both slot overloads end up here.
gfxproto::VariantValue eval_variant_value(const ast::VariantExpr& operand,
                                          Interpreter& interpreter) {
    namespace vv = gfxproto::variant_value;
    // Reads integer bounds without a detour through double, which would round Integers beyond
    // 2^53. A Float saturates at the 64-bit limits and any other type gives 0.
    auto whole = [&](const ast::Expr& expression) -> std::int64_t {
        const Value value = evaluate_expression(expression, interpreter);
        if (value.is_integer()) return value.as_int();
        if (value.is_float()) return saturating_f64_to_i64(value.as_float());
        return 0;
    };
    return std::visit(
        [&](const auto& form) -> gfxproto::VariantValue {
            using T = std::decay_t<decltype(form)>;
            if constexpr (std::is_same_v<T, ast::VariantExpr::Fixed>) {
                return vv::Fixed{number(form.value, interpreter)};
            } else if constexpr (std::is_same_v<T, ast::VariantExpr::Variance>) {
                // Base, low and high are evaluated in that order. No check is made that low lies
                // below high.
                const double base = number(form.base, interpreter);
                const double low = number(form.low, interpreter);
                return vv::Variance{base, low, number(form.high, interpreter)};
            } else if constexpr (std::is_same_v<T, ast::VariantExpr::VarianceInt>) {
                const double base = number(form.base, interpreter);
                const std::int64_t low = whole(form.low);
                // Only the bounds are whole numbers; the base stays a double. The nonzero flag is
                // handed on for whoever draws the value.
                return vv::VarianceInt{base, low, whole(form.high), form.nonzero};
            } else {
                // The parameter is not looked up here. Only its default is evaluated, so the name
                // can still be bound to another value later.
                return vv::ParamRef{form.name.text(), number(form.default_value, interpreter)};
            }
        },
        operand.node);
}

std::vector<gfxproto::BehaviorCmd> evaluate_behavior_commands(
    std::span<const ast::BehaviorCommand> commands, Interpreter& interpreter) {
    // The list is returned only when complete: if a command throws, the records built so far are
    // discarded with it.
    std::vector<gfxproto::BehaviorCmd> out;
    out.reserve(commands.size());
    for (const ast::BehaviorCommand& command : commands)
        out.push_back(evaluate(command, interpreter));
    return out;
}

}  // namespace velto::core
