// The SET SPRITE modifier record, the function that applies one modifier to it, and the four
// change clauses (PARENT, BEHAVIOR, PATTERN, SHADER) that the single-clause forms share.
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "veltocore/ast/graphics_build_support.hpp"
#include "veltocore/ast/graphics_builders.hpp"

namespace velto::ast {

using core::Pair;
using core::Rule;

namespace {

// NONE (no operands) clears the limit; a point with fewer than two operands changes nothing.
std::optional<SpriteLimitAction> read_limit(std::vector<Expr> operands) {
    // Must be tested before the pair is formed, or NONE could not be told from an incomplete
    // point. No operands give Clear, one gives nullopt, and 3, 4 give Set with that pair.
    if (operands.empty()) return SpriteLimitAction{SpriteLimitAction::Clear{}};
    auto limit = graphics::expr_pair(std::move(operands));
    if (!limit) return std::nullopt;
    return SpriteLimitAction{SpriteLimitAction::Set{std::move(*limit)}};
}

// A missing list and a list without entries both come back as an empty vector, which the callers
// turn into the plain Set action.
std::vector<BehaviorParam> params_of(const BuildContext& ctx, const Pair& clause) {
    const Pair* params = find_child(clause, Rule::behavior_params);
    return params ? build_behavior_param_list(ctx, *params) : std::vector<BehaviorParam>{};
}

}  // namespace

// Both forms of SET SPRITE that take modifiers start from this record, so a modifier that is not
// written keeps the value set here.
SpriteModifiers new_sprite_modifiers() {
    return SpriteModifiers{};
}

// Changes only the fields its one modifier stands for. Callers apply it to the same record once
// per modifier, in source order, so a later modifier overrides an earlier one on the same field.
void apply_sprite_modifier(const BuildContext& ctx, SpriteModifiers& modifiers, const Pair& pair) {
    const Pair& inner = first_child(ctx, pair);
    // A true result means the modifier has been dealt with. This must stay ahead of the switch,
    // whose default ignores rules it does not know.
    if (graphics::read_shared_modifier(ctx, inner, modifiers)) return;
    std::vector<Expr> operands = build_expression_list(ctx, inner);
    switch (inner.rule) {
        case Rule::sprite_layer_mod:
            // Without an operand the field keeps what an earlier modifier may have put there;
            // ZORDER and TAG below behave the same way.
            if (!operands.empty()) modifiers.layer = std::move(operands[0]);
            break;
        case Rule::sprite_zorder_mod:
            if (!operands.empty()) modifiers.zorder = std::move(operands[0]);
            break;
        case Rule::sprite_solid_mod:
            // Three cases are kept apart: no list gives Solid, a list without expressions gives
            // SolidSpritesEmpty, and a list with expressions gives SolidSprites. An empty list
            // must not turn into plain Solid.
            if (const Pair* list = find_child(inner, Rule::sprite_solid_sprites)) {
                std::vector<Expr> sprites = build_expression_list(ctx, *list);
                if (sprites.empty()) {
                    modifiers.solidity = {SpriteSolidity::SolidSpritesEmpty{}};
                } else {
                    modifiers.solidity = {SpriteSolidity::SolidSprites{std::move(sprites)}};
                }
            } else {
                modifiers.solidity = {SpriteSolidity::Solid{}};
            }
            break;
        case Rule::sprite_ghost_mod:
            // Shares its field with the solid forms, so whichever of them is written last decides.
            modifiers.solidity = {SpriteSolidity::Ghost{}};
            break;
        case Rule::sprite_bbox_mod:
            // The box is set as a whole or not at all: fewer than four operands leave it
            // unchanged, and operands past the fourth are ignored.
            if (operands.size() >= 4) {
                modifiers.bbox =
                    std::array<Expr, 4>{std::move(operands[0]), std::move(operands[1]),
                                        std::move(operands[2]), std::move(operands[3])};
            }
            break;
        case Rule::set_sprite_tag:
            if (!operands.empty()) modifiers.tag = std::move(operands[0]);
            break;
        case Rule::set_sprite_behavior:
            modifiers.behavior = read_behavior_action(ctx, inner);
            break;
        case Rule::set_sprite_parent:
            modifiers.parent = read_parent_action(ctx, inner);
            break;
        case Rule::set_sprite_pattern:
            modifiers.pattern = read_pattern_action(ctx, inner);
            break;
        case Rule::set_sprite_shader:
            modifiers.shader = read_shader_action(ctx, inner);
            break;
        case Rule::sprite_location_mod:
            // If no pair can be formed, the location stays as it was.
            if (auto point = graphics::expr_pair(std::move(operands))) {
                modifiers.location = std::move(*point);
            }
            break;
        case Rule::sprite_reset_mod:
            modifiers.reset = true;
            break;
        case Rule::sprite_maxvelocity_mod:
        case Rule::sprite_maxacceleration_mod:
            // Both limits are read alike, and the conditional below picks the field to assign. An
            // empty optional skips the assignment, so it is not the same as Clear, which is
            // stored.
            if (auto limit = read_limit(std::move(operands))) {
                (inner.rule == Rule::sprite_maxvelocity_mod ? modifiers.max_velocity
                                                            : modifiers.max_acceleration) =
                    std::move(*limit);
            }
            break;
        case Rule::sprite_sync_mod:
            modifiers.sync = true;
            break;
        case Rule::sprite_nosync_mod:
            // Writes the same field as SYNC, so the later of the two holds.
            modifiers.sync = false;
            break;
        default:
            break;
    }
}

// The NONE and DELETE forms are told by the word written after the clause's own keyword; an
// operand that merely holds those letters is an ordinary name.
SpriteParentAction read_parent_action(const BuildContext& ctx, const Pair& pair) {
    // The absence of an expression is what marks NONE; the word itself is not examined.
    OptExpr parent = graphics::first_expression(ctx, pair);
    if (!parent) return {SpriteParentAction::Clear{}};
    return {SpriteParentAction::Set{std::move(*parent)}};
}

SpriteBehaviorAction read_behavior_action(const BuildContext& ctx, const Pair& pair) {
    OptExpr name = graphics::first_expression(ctx, pair);
    // The name is needed for DELETE as well, so a clause without one is Clear before the keyword
    // is considered.
    if (!name) return {SpriteBehaviorAction::Clear{}};
    if (graphics::word_after_clause_keyword(ctx, pair) == "DELETE") {
        return {SpriteBehaviorAction::Delete{std::move(*name)}};
    }
    std::vector<BehaviorParam> params = params_of(ctx, pair);
    // SetWithParams is used only when there is at least one parameter, so code reading the action
    // can count on a non-empty list there.
    if (params.empty()) return {SpriteBehaviorAction::Set{std::move(*name)}};
    return {SpriteBehaviorAction::SetWithParams{std::move(*name), std::move(params)}};
}

SpritePatternAction read_pattern_action(const BuildContext& ctx, const Pair& pair) {
    const std::string word = graphics::word_after_clause_keyword(ctx, pair);
    // Unlike a behavior, a pattern is deleted without a name. This test must therefore precede the
    // one for a missing name, which would otherwise turn DELETE into Clear.
    if (word == "DELETE") return {SpritePatternAction::Delete{}};
    OptExpr name = graphics::first_expression(ctx, pair);
    if (!name) return {SpritePatternAction::Clear{}};
    std::vector<BehaviorParam> params = params_of(ctx, pair);
    if (params.empty()) return {SpritePatternAction::Set{std::move(*name)}};
    return {SpritePatternAction::SetWithParams{std::move(*name), std::move(params)}};
}

SpriteShaderAction read_shader_action(const BuildContext& ctx, const Pair& pair) {
    OptExpr name = graphics::first_expression(ctx, pair);
    if (!name) return {SpriteShaderAction::Clear{}};
    // There is no separate action for parameters here: Set carries the list, which stays empty
    // when the clause has none.
    SpriteShaderAction::Set set{std::move(*name), {}};
    if (const Pair* params = find_child(pair, Rule::shader_params)) {
        set.params = build_shader_param_list(ctx, *params);
    }
    // The move is explicit because set initializes a member of the returned object, where a plain
    // name would be copied.
    return {std::move(set)};
}

}  // namespace velto::ast
