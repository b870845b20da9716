// Builders of ENABLE, DISABLE, HIDE and SHOW SPRITE, SPRITE ... RESET, MOVE SPRITE,
// RESERVE SPRITE and the eight forms of SET SPRITE.
#include <utility>

#include "veltocore/ast/graphics_build_support.hpp"
#include "veltocore/ast/graphics_builders.hpp"

namespace velto::ast {

using core::Pair;
using core::Rule;
using graphics::required;

namespace {

// Takes the first expression of the pair and insists that there is one, since the nodes built from
// it hold a plain Expr. SET SPRITE also uses it for the operand of its TAG clause.
Expr sprite_operand(const BuildContext& ctx, const Pair& pair) {
    OptExpr sprite = graphics::first_expression(ctx, pair);
    if (!sprite) ctx.unreachable();
    return std::move(*sprite);
}

// The main form: x, y, texture and an optional frame, then the modifiers in source order. The
// texture and y default for trees that leave them out.
SetSprite build_main_form(const BuildContext& ctx, const Pair& pair, Expr sprite) {
    std::vector<Expr> operands;
    SpriteModifiers modifiers = new_sprite_modifiers();
    // Index 0 is the sprite, which build_set_sprite has already built and passed in. Starting at 0
    // would add it to the operands and shift them all by one, so that the sprite's number would be
    // taken for x.
    for (std::size_t i = 1; i < pair.inner.size(); ++i) {
        const Pair& child = pair.inner[i];
        if (child.rule == Rule::expression) {
            operands.push_back(build_expression(ctx, child));
        } else if (child.rule == Rule::sprite_modifier) {
            // All modifiers write to the same record in source order, so where two set the same
            // field the later one wins.
            apply_sprite_modifier(ctx, modifiers, child);
        }
    }
    // Operands are matched by position: after the sprite, 50, 60, "ship" give x 50, y 60 and the
    // texture "ship", with no frame. With 50 alone, y becomes the number 0.
    return SetSprite{std::move(sprite),
                     required(ctx, operands, 0),
                     graphics::or_default(operands, 1, Number{0}),
                     graphics::or_default(operands, 2, String{}),
                     graphics::optional(operands, 3),
                     std::move(modifiers)};
}

// Used when a modifier directly follows the sprite, so there is no position or texture. The loop
// may start at the first child, because the sprite there is an expression and fails the rule test.
SetSpriteModifiers build_modifier_form(const BuildContext& ctx, const Pair& pair, Expr sprite) {
    SpriteModifiers modifiers = new_sprite_modifiers();
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::sprite_modifier) apply_sprite_modifier(ctx, modifiers, child);
    }
    return SetSpriteModifiers{std::move(sprite), std::move(modifiers)};
}

}  // namespace

// This builder and the next four differ only in the node they return; a missing sprite is caught
// in sprite_operand.
StatementKind build_enable_sprite(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return EnableSprite{sprite_operand(ctx, pair)};
}

StatementKind build_disable_sprite(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return DisableSprite{sprite_operand(ctx, pair)};
}

StatementKind build_hide_sprite(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return HideSprite{sprite_operand(ctx, pair)};
}

StatementKind build_show_sprite(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return ShowSprite{sprite_operand(ctx, pair)};
}

StatementKind build_sprite_reset(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return SpriteReset{sprite_operand(ctx, pair)};
}

// All three operands are required here, whereas the main form of SET SPRITE fills in a y that is
// left out.
StatementKind build_move_sprite(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    return MoveSprite{required(ctx, operands, 0), required(ctx, operands, 1),
                      required(ctx, operands, 2)};
}

// The operand is a bare identifier and is stored as a name. It is not built as an expression, so
// the node carries no Expr.
StatementKind build_reserve_sprite(const BuildContext& ctx, const Pair& pair, TextPlace) {
    const Pair* name = find_child(pair, Rule::ident);
    if (name == nullptr) ctx.unreachable();
    return ReserveSprite{ctx.name(*name)};
}

// The second child selects the form: another expression means the main form, a modifier means the
// modifier form, and otherwise the rule of the clause itself decides.
StatementKind build_set_sprite(const BuildContext& ctx, const Pair& pair, TextPlace) {
    // The size test comes first, so that reading inner[0] here and inner[1] below stays in bounds.
    if (pair.inner.size() < 2 || pair.inner[0].rule != Rule::expression) ctx.unreachable();
    // Built once for all the forms; the one case that is taken then moves it into its node.
    Expr sprite = build_expression(ctx, pair.inner[0]);
    const Pair& form = pair.inner[1];
    switch (form.rule) {
        case Rule::expression:
            return build_main_form(ctx, pair, std::move(sprite));
        case Rule::sprite_modifier:
            return build_modifier_form(ctx, pair, std::move(sprite));
        case Rule::set_sprite_tag:
            // Here sprite_operand reads the tag expression from the clause, not a sprite.
            return SetSpriteTag{std::move(sprite), sprite_operand(ctx, form)};
        case Rule::set_sprite_meta: {
            std::vector<Expr> entry = build_expression_list(ctx, form);
            // The first operand must be there, while the second may be absent and then stays empty
            // in the node.
            return SetSpriteMeta{std::move(sprite), required(ctx, entry, 0),
                                 graphics::optional(entry, 1)};
        }
        case Rule::set_sprite_parent: {
            SpriteParentAction action = read_parent_action(ctx, form);
            OptExpr parent;
            // The node stores an optional parent instead of an action. For the Clear action get_if
            // returns null, so parent stays empty, and an empty parent is how this node expresses
            // removal.
            if (auto* set = std::get_if<SpriteParentAction::Set>(&action.node)) {
                parent = std::move(set->parent);
            }
            return SetSpriteParent{std::move(sprite), std::move(parent)};
        }
        case Rule::set_sprite_behavior:
            // The three clause readers from here on also serve apply_sprite_modifier, so a clause
            // is read the same way alone or among other modifiers.
            return SetSpriteBehavior{std::move(sprite), read_behavior_action(ctx, form)};
        case Rule::set_sprite_pattern:
            return SetSpritePattern{std::move(sprite), read_pattern_action(ctx, form)};
        case Rule::set_sprite_shader:
            return SetSpriteShader{std::move(sprite), read_shader_action(ctx, form)};
        default:
            ctx.unreachable("Unexpected set sprite form: " +
                            std::string(core::rule_name(form.rule)));
    }
}

}  // namespace velto::ast
