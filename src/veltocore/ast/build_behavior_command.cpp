// Builder of the behaviour commands: one BehaviorCommand per command line of a BEHAVIOR body,
// with each numeric operand as a fixed value, a random variance or a parameter reference.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltocore/ast/media_builders.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;
using Command = BehaviorCommand;

VariantExpr fixed(double value) {
    return VariantExpr{VariantExpr::Fixed{Number{value}}};
}

// Every direct `variant_expression` child, in source order.
std::vector<VariantExpr> collect_variant_values(const BuildContext& ctx, const Pair& pair) {
    std::vector<VariantExpr> values;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::variant_expression)
            values.push_back(build_variant_value(ctx, child));
    }
    return values;
}

// Operand `index` of the list, or the kind's fallback when the list is shorter.
VariantExpr take(std::vector<VariantExpr>& values, std::size_t index, double fallback) {
    return index < values.size() ? std::move(values[index]) : fixed(fallback);
}

OptVariant take_optional(std::vector<VariantExpr>& values, std::size_t index) {
    if (index < values.size()) return OptVariant(std::move(values[index]));
    return std::nullopt;
}

// The operand of a one-operand modifier clause (SPEED, DECAY, PHASE, STARTANGLE).
OptVariant clause_operand(const BuildContext& ctx, const Pair& clause) {
    const Pair* operand = find_child(clause, Rule::variant_expression);
    if (operand == nullptr) return std::nullopt;
    return OptVariant(build_variant_value(ctx, *operand));
}

// SEEKFIRST without SPEED seeks at speed 2.
VariantExpr build_seek_first_speed(const BuildContext& ctx, const Pair& seekfirst) {
    const Pair* operand = find_child(seekfirst, Rule::variant_expression);
    return operand != nullptr ? build_variant_value(ctx, *operand) : fixed(2);
}

// The upper-cased source text from byte `from` to byte `to` inside `parent`: the keywords and
// punctuation that the grammar leaves without pairs.
std::string words_between(const BuildContext& ctx, const Pair& parent, std::uint32_t from,
                          std::uint32_t to) {
    return upper_case(ctx.text(parent).substr(from - parent.start, to - from));
}

std::string_view trim_right(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool ends_with_word(std::string_view text, std::string_view word) {
    return trim_right(text).ends_with(word);
}

Command::Animate build_animate(const BuildContext& ctx, const Pair& pair) {
    Command::Animate animate;
    animate.framerate = fixed(1);
    bool have_image = false;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::expression:
                if (!have_image) {
                    animate.image = build_expression(ctx, child);
                    have_image = true;
                } else {
                    animate.frames.push_back(AnimateFrame{build_expression(ctx, child), {}});
                }
                break;
            case Rule::animate_frame_item: {
                const Pair& item = first_child(ctx, child);
                if (item.rule == Rule::animate_frame_range) {
                    std::vector<Expr> ends = build_expression_list(ctx, item);
                    if (ends.size() < 2) ctx.unreachable();
                    animate.frames.push_back(
                        AnimateFrame{std::move(ends[0]), OptExpr(std::move(ends[1]))});
                } else if (item.rule == Rule::expression) {
                    animate.frames.push_back(AnimateFrame{build_expression(ctx, item), {}});
                }
                break;
            }
            case Rule::eventson_clause:
                for (Expr& time : build_expression_list(ctx, child)) {
                    animate.events_on.push_back(std::move(time));
                }
                break;
            case Rule::variant_expression:
                animate.framerate = build_variant_value(ctx, child);
                break;
            default:
                break;
        }
    }
    if (!have_image) ctx.unreachable("ANIMATE without its image");
    return animate;
}

Command::Path build_path(const BuildContext& ctx, const Pair& pair) {
    Command::Path path;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::path_absolute_mod:
                path.absolute = true;
                break;
            case Rule::path_param_ref: {
                const Pair* name = find_child(child, Rule::ident);
                if (name == nullptr) ctx.unreachable();
                path.points_param = ctx.upper(*name);
                break;
            }
            case Rule::path_point_list:
                for (const Pair& point : child.inner) {
                    if (point.rule != Rule::path_point) continue;
                    std::vector<Expr> xy = build_expression_list(ctx, point);
                    if (xy.size() >= 2)
                        path.points.push_back(ExprPair{std::move(xy[0]), std::move(xy[1])});
                }
                break;
            case Rule::path_speed_mod:
                path.speed = clause_operand(ctx, child);
                break;
            case Rule::path_loop_mod:
                path.loop = true;
                break;
            case Rule::path_pingpong_mod:
                path.pingpong = true;
                break;
            case Rule::seekfirst_mod:
                path.seek_first_speed = build_seek_first_speed(ctx, child);
                break;
            default:
                break;
        }
    }
    return path;
}

// Two operands: the end angle and the duration; three: start, end and duration.
Command::BRotate build_brotate(const BuildContext& ctx, const Pair& pair) {
    std::vector<VariantExpr> values = collect_variant_values(ctx, pair);
    Command::BRotate rotate;
    if (values.size() >= 3) {
        rotate.from = std::move(values[0]);
        rotate.to = std::move(values[1]);
        rotate.duration = std::move(values[2]);
    } else if (values.size() == 2) {
        rotate.to = std::move(values[0]);
        rotate.duration = std::move(values[1]);
    } else {
        rotate.to = fixed(0);
        rotate.duration = fixed(60);
    }
    if (const Pair* origin = find_child(pair, Rule::origin_mod)) {
        std::vector<Expr> point = build_expression_list(ctx, *origin);
        rotate.origin = point.size() >= 2 ? ExprPair{std::move(point[0]), std::move(point[1])}
                                          : ExprPair{Number{0}, Number{0}};
    }
    rotate.loop = find_child(pair, Rule::behavior_loop_mod) != nullptr;
    return rotate;
}

Command::BFollow build_bfollow(const BuildContext& ctx, const Pair& pair) {
    std::vector<VariantExpr> values = collect_variant_values(ctx, pair);
    Command::BFollow follow;
    const Pair* target = find_child(pair, Rule::expression);
    follow.target = target != nullptr ? build_expression(ctx, *target) : Expr(Number{0});
    follow.distance = take(values, 0, 50);
    follow.speed = take_optional(values, 1);
    if (const Pair* seek = find_child(pair, Rule::seekfirst_mod)) {
        follow.seek_first_speed = build_seek_first_speed(ctx, *seek);
    }
    return follow;
}

// The operands of BORBIT after DISTANCE, SPEED and DECAY are told apart by the keyword
// before each, since the speed and the decay are both optional.
Command::BOrbit build_borbit(const BuildContext& ctx, const Pair& pair) {
    Command::BOrbit orbit;
    orbit.clockwise = true;
    std::vector<Expr> centre;
    std::optional<VariantExpr> distance;
    const Pair* previous = nullptr;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::expression:
                centre.push_back(build_expression(ctx, child));
                break;
            case Rule::startangle_mod:
                orbit.start_angle = clause_operand(ctx, child);
                break;
            case Rule::orbit_direction_mod:
                orbit.clockwise = ctx.upper(child) == "CLOCKWISE";
                break;
            case Rule::seekfirst_mod:
                orbit.seek_first_speed = build_seek_first_speed(ctx, child);
                break;
            case Rule::variant_expression: {
                const std::string keyword = words_between(
                    ctx, pair, previous != nullptr ? previous->end : pair.start, child.start);
                VariantExpr value = build_variant_value(ctx, child);
                if (ends_with_word(keyword, "DISTANCE")) {
                    distance = std::move(value);
                } else if (ends_with_word(keyword, "SPEED")) {
                    orbit.speed = std::move(value);
                } else if (ends_with_word(keyword, "DECAY")) {
                    orbit.decay = std::move(value);
                }
                break;
            }
            default:
                break;
        }
        previous = &child;
    }
    // The sprite form has one centre expression, the point form two.
    if (centre.size() == 1) {
        orbit.center = OrbitCenter{OrbitCenter::Sprite{std::move(centre[0])}};
    } else {
        centre.resize(2, Expr(Number{0}));
        orbit.center = OrbitCenter{OrbitCenter::Point{std::move(centre[0]), std::move(centre[1])}};
    }
    orbit.distance = distance ? std::move(*distance) : fixed(50);
    return orbit;
}

Command::BOscillate build_boscillate(const BuildContext& ctx, const Pair& pair) {
    std::vector<VariantExpr> values = collect_variant_values(ctx, pair);
    Command::BOscillate oscillate;
    oscillate.amp_x = take(values, 0, 10);
    oscillate.amp_y = take(values, 1, 10);
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::boscillate_speed_mod:
                oscillate.speed = clause_operand(ctx, child);
                break;
            case Rule::boscillate_decay_mod:
                oscillate.decay = clause_operand(ctx, child);
                break;
            case Rule::boscillate_phase_mod:
                oscillate.phase = clause_operand(ctx, child);
                break;
            case Rule::persistent_mod:
                oscillate.persistent = true;
                break;
            default:
                break;
        }
    }
    return oscillate;
}

Command::BShader build_bshader(const BuildContext& ctx, const Pair& pair) {
    std::vector<VariantExpr> values = collect_variant_values(ctx, pair);
    Command::BShader shader;
    const Pair* name = find_child(pair, Rule::expression);
    shader.shader = name != nullptr ? build_expression(ctx, *name) : Expr(String{});
    if (const Pair* param = find_child(pair, Rule::ident)) shader.param_name = ctx.name(*param);
    shader.from = take_optional(values, 0);
    shader.to = take_optional(values, 1);
    shader.duration = take_optional(values, 2);
    shader.loop = find_child(pair, Rule::behavior_loop_mod) != nullptr;
    return shader;
}

Command::BImage build_bimage(const BuildContext& ctx, const Pair& pair) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    Command::BImage image;
    image.image = operands.empty() ? Expr(String{}) : std::move(operands[0]);
    if (operands.size() > 1) image.frame = std::move(operands[1]);
    return image;
}

bool has(const Pair& pair, Rule rule) {
    return find_child(pair, rule) != nullptr;
}

// ON or OFF leaves no pair; the command's own text ends in the word.
bool flip_on(const BuildContext& ctx, const Pair& pair) {
    return ends_with_word(ctx.upper(pair), "ON");
}

}  // namespace

VariantExpr build_variant_value(const BuildContext& ctx, const Pair& pair) {
    if (pair.inner.empty()) return fixed(0);
    const Pair& first = pair.inner.front();
    if (first.rule == Rule::param_ref) {
        if (first.inner.size() < 2) ctx.unreachable();
        return VariantExpr{
            VariantExpr::ParamRef{ctx.name(first.inner[0]), build_expression(ctx, first.inner[1])}};
    }
    if (first.rule != Rule::expression) return fixed(0);
    Expr base = build_expression(ctx, first);
    if (pair.inner.size() > 1) {
        const Pair& modifier = pair.inner[1];
        if (modifier.rule == Rule::variance_mod || modifier.rule == Rule::varianceint_mod) {
            if (modifier.inner.size() < 2) ctx.unreachable();
            Expr low = build_expression(ctx, modifier.inner[0]);
            Expr high = build_expression(ctx, modifier.inner[1]);
            if (modifier.rule == Rule::variance_mod) {
                return VariantExpr{
                    VariantExpr::Variance{std::move(base), std::move(low), std::move(high)}};
            }
            // NONZERO follows the second bound; a bound that merely names it does not count.
            const bool nonzero =
                words_between(ctx, modifier, modifier.inner[1].end, modifier.end).find("NONZERO") !=
                std::string::npos;
            return VariantExpr{VariantExpr::VarianceInt{nonzero, std::move(base), std::move(low),
                                                        std::move(high)}};
        }
    }
    return VariantExpr{VariantExpr::Fixed{std::move(base)}};
}

std::optional<BehaviorCommand> build_behavior_command(const BuildContext& ctx, const Pair& pair) {
    std::vector<VariantExpr> v;
    switch (pair.rule) {
        case Rule::animate_cmd:
            return Command{build_animate(ctx, pair)};
        case Rule::bmove_cmd:
            v = collect_variant_values(ctx, pair);
            return Command{Command::BMove{has(pair, Rule::absolutex_mod),
                                          has(pair, Rule::absolutey_mod), take(v, 0, 0),
                                          take(v, 1, 0)}};
        case Rule::bvelocity_cmd:
            v = collect_variant_values(ctx, pair);
            return Command{Command::BVelocity{take(v, 0, 0), take(v, 1, 0)}};
        case Rule::bacceleration_cmd:
            v = collect_variant_values(ctx, pair);
            return Command{Command::BAcceleration{take(v, 0, 0), take(v, 1, 0)}};
        case Rule::bimpulse_cmd:
            v = collect_variant_values(ctx, pair);
            return Command{Command::BImpulse{take(v, 0, 0), take(v, 1, 0)}};
        case Rule::bstop_cmd:
            return Command{Command::BStop{}};
        case Rule::bbounce_cmd:
            v = collect_variant_values(ctx, pair);
            return Command{Command::BBounce{take(v, 0, 0), take(v, 1, 0)}};
        case Rule::bfriction_cmd:
            v = collect_variant_values(ctx, pair);
            return Command{Command::BFriction{take(v, 0, 0), take(v, 1, 0)}};
        case Rule::path_cmd:
            return Command{build_path(ctx, pair)};
        case Rule::balpha_cmd:
            v = collect_variant_values(ctx, pair);
            return Command{Command::BAlpha{take(v, 0, 1), take(v, 1, 0), take(v, 2, 60),
                                           has(pair, Rule::behavior_loop_mod)}};
        case Rule::bscale_cmd:
            v = collect_variant_values(ctx, pair);
            return Command{Command::BScale{take(v, 0, 1), take(v, 1, 1), take(v, 2, 1),
                                           take(v, 3, 1), take(v, 4, 60),
                                           has(pair, Rule::behavior_loop_mod)}};
        case Rule::brotate_cmd:
            return Command{build_brotate(ctx, pair)};
        case Rule::borigin_cmd:
            v = collect_variant_values(ctx, pair);
            return Command{Command::BOrigin{take(v, 0, 0), take(v, 1, 0)}};
        case Rule::bflipx_cmd:
            return Command{Command::BFlipX{flip_on(ctx, pair)}};
        case Rule::bflipy_cmd:
            return Command{Command::BFlipY{flip_on(ctx, pair)}};
        case Rule::bfollow_cmd:
            return Command{build_bfollow(ctx, pair)};
        case Rule::borbit_cmd:
            return Command{build_borbit(ctx, pair)};
        case Rule::boscillate_cmd:
            return Command{build_boscillate(ctx, pair)};
        case Rule::bshake_cmd:
            v = collect_variant_values(ctx, pair);
            return Command{Command::BShake{take(v, 0, 5)}};
        case Rule::bblink_cmd:
            v = collect_variant_values(ctx, pair);
            return Command{Command::BBlink{take(v, 0, 10)}};
        case Rule::bimage_cmd:
            return Command{build_bimage(ctx, pair)};
        case Rule::bshader_cmd:
            return Command{build_bshader(ctx, pair)};
        default:
            return std::nullopt;
    }
}

}  // namespace velto::ast
