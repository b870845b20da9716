// Builder of BEHAVIOR blocks: one BehaviorBlock per behaviour with its includes, its commands
// and the parameters that its commands reference; and the "@name = value" argument lists that
// attach a behaviour to a sprite or a particle.
#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "veltocore/ast/media_builders.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;
using Command = BehaviorCommand;

std::vector<BehaviorCommand> build_behavior_command_list(const BuildContext& ctx,
                                                         const Pair& body) {
    std::vector<BehaviorCommand> commands;
    for (const Pair& line : body.inner) {
        if (line.rule != Rule::behavior_command) continue;
        if (std::optional<BehaviorCommand> command =
                build_behavior_command(ctx, first_child(ctx, line))) {
            commands.push_back(std::move(*command));
        }
    }
    return commands;
}

BehaviorBlock build_behavior_block(const BuildContext& ctx, const Pair& pair) {
    BehaviorBlock block;
    const Pair& name = first_child(ctx, pair);
    if (name.rule != Rule::expression) ctx.unreachable("Behaviour block without its name");
    block.name = build_expression(ctx, name);
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::behavior_body)
            block.commands = build_behavior_command_list(ctx, child);
    }
    block.params = collect_param_refs(block.commands);
    return block;
}

// The operands that may name a parameter, in the order in which parameters are listed. Seek
// speeds, start angles and phases never do.
template <typename Visit>
void scan_operands(const BehaviorCommand& command, Visit&& visit) {
    auto maybe = [&](const OptVariant& operand) {
        if (operand) visit(*operand);
    };
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Command::Animate>) {
                visit(c.framerate);
            } else if constexpr (std::is_same_v<T, Command::BMove> ||
                                 std::is_same_v<T, Command::BOrigin>) {
                visit(c.x), visit(c.y);
            } else if constexpr (std::is_same_v<T, Command::BVelocity>) {
                visit(c.vx), visit(c.vy);
            } else if constexpr (std::is_same_v<T, Command::BAcceleration>) {
                visit(c.dx), visit(c.dy);
            } else if constexpr (std::is_same_v<T, Command::BImpulse>) {
                visit(c.ix), visit(c.iy);
            } else if constexpr (std::is_same_v<T, Command::BBounce>) {
                visit(c.x_restitution), visit(c.y_restitution);
            } else if constexpr (std::is_same_v<T, Command::BFriction>) {
                visit(c.x_friction), visit(c.y_friction);
            } else if constexpr (std::is_same_v<T, Command::Path>) {
                maybe(c.speed);
            } else if constexpr (std::is_same_v<T, Command::BAlpha>) {
                visit(c.from), visit(c.to), visit(c.duration);
            } else if constexpr (std::is_same_v<T, Command::BScale>) {
                visit(c.from_x), visit(c.from_y), visit(c.to_x), visit(c.to_y), visit(c.duration);
            } else if constexpr (std::is_same_v<T, Command::BRotate>) {
                maybe(c.from), visit(c.to), visit(c.duration);
            } else if constexpr (std::is_same_v<T, Command::BFollow>) {
                visit(c.distance), maybe(c.speed);
            } else if constexpr (std::is_same_v<T, Command::BOrbit>) {
                visit(c.distance), maybe(c.speed), maybe(c.decay);
            } else if constexpr (std::is_same_v<T, Command::BOscillate>) {
                visit(c.amp_x), visit(c.amp_y), maybe(c.speed), maybe(c.decay);
            } else if constexpr (std::is_same_v<T, Command::BShake>) {
                visit(c.amplitude);
            } else if constexpr (std::is_same_v<T, Command::BBlink>) {
                visit(c.rate);
            } else if constexpr (std::is_same_v<T, Command::BShader>) {
                maybe(c.from), maybe(c.to), maybe(c.duration);
            }
        },
        command.node);
}

}  // namespace

std::vector<BehaviorParam> collect_param_refs(const std::vector<BehaviorCommand>& commands) {
    std::vector<BehaviorParam> params;
    for (const BehaviorCommand& command : commands) {
        scan_operands(command, [&](const VariantExpr& operand) {
            const auto* ref = std::get_if<VariantExpr::ParamRef>(&operand.node);
            if (ref == nullptr) return;
            // The first reference fixes the default; later ones keep theirs in their command.
            const bool listed =
                std::any_of(params.begin(), params.end(),
                            [&](const BehaviorParam& p) { return p.name == ref->name; });
            if (!listed) params.push_back(BehaviorParam{ref->name, ref->default_value});
        });
    }
    return params;
}

StatementKind build_behavior_def(const BuildContext& ctx, const Pair& pair, TextPlace) {
    BehaviorDef def;
    if (pair.inner.empty()) return def;
    const Pair& first = pair.inner.front();
    if (first.rule == Rule::expression) {
        BehaviorBlock block;
        block.name = build_expression(ctx, first);
        for (const Pair& child : pair.inner) {
            if (child.rule == Rule::includes_clause) {
                block.includes = build_expression_list(ctx, child);
            } else if (child.rule == Rule::behavior_body) {
                block.commands = build_behavior_command_list(ctx, child);
            }
        }
        block.params = collect_param_refs(block.commands);
        def.behaviors.push_back(std::move(block));
    } else if (first.rule == Rule::behavior_named_block) {
        for (const Pair& child : pair.inner) {
            if (child.rule == Rule::behavior_named_block) {
                def.behaviors.push_back(build_behavior_block(ctx, child));
            }
        }
    }
    return def;
}

std::vector<BehaviorParam> build_behavior_param_list(const BuildContext& ctx, const Pair& pair) {
    std::vector<BehaviorParam> params;
    for (const Pair& param : pair.inner) {
        if (param.rule != Rule::behavior_param) continue;
        if (param.inner.size() < 2) ctx.unreachable();
        params.push_back(
            BehaviorParam{ctx.name(param.inner[0]), build_expression(ctx, param.inner[1])});
    }
    return params;
}

}  // namespace velto::ast
