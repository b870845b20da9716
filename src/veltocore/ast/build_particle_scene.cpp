// Builders of BEGIN SCENE, EMITPARTICLE, the boundary statements, SET MUTATION and
// SET MUTATIONPOINT.
#include <string>
#include <utility>

#include "veltocore/ast/graphics_build_support.hpp"
#include "veltocore/ast/graphics_builders.hpp"

namespace velto::ast {

using core::Pair;
using core::Rule;
using graphics::or_default;

// Turns the parse pairs of scenes, particles, boundaries and mutations into statement nodes.
// Operands are told apart by their position, and optional ones are filled with literal defaults,
// so the nodes carry an expression even where the source gave none. Words that leave no pair of
// their own are looked up in the statement's own text. Boundary statements go through a dispatcher
// that picks the node by the inner rule, with helpers for the modifiers and the slope. A mandatory
// part that is absent ends in unreachable.
StatementKind build_scene(const BuildContext& ctx, const Pair& pair, TextPlace) {
    const Pair* name = find_child(pair, Rule::expression);
    const Pair* body = find_child(pair, Rule::block);
    if (name == nullptr || body == nullptr) ctx.unreachable();
    return Scene{build_expression(ctx, *name), build_block(ctx, *body)};
}

// SOLID and LAYER leave no pairs: they are found among the words the statement wrote itself,
// so an operand that merely holds those letters (an image called "player") does not count.
StatementKind build_emit_particle(const BuildContext& ctx, const Pair& pair, TextPlace) {
    EmitParticle particle;
    particle.solid = graphics::keyword_text_holds(ctx, pair, "SOLID");
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    // The layer is the last operand and has to be taken off before the count below. Seven operands
    // with LAYER become six, which selects the form with x and y apart. The emptiness test guards
    // back() and pop_back().
    if (graphics::keyword_text_holds(ctx, pair, "LAYER") && !operands.empty()) {
        particle.layer = std::move(operands.back());
        operands.pop_back();
    }
    if (const Pair* params = find_child(pair, Rule::behavior_params)) {
        particle.params = build_behavior_param_list(ctx, *params);
    }
    std::size_t next = 0;
    // Six is the full set with separate coordinates: x, y, image, tag, pattern and ticks. With
    // five or fewer, the first operand alone is the whole position.
    if (operands.size() >= 6) {  // x and y written apart
        CoordLiteral position;
        position.components.push_back(std::move(operands[0]));
        position.components.push_back(std::move(operands[1]));
        particle.position = std::move(position);
        next = 2;
    } else {
        particle.position = or_default(operands, 0, Number{0});
        // Marks where the image stands, so the four reads below suit both forms.
        next = 1;
    }
    // With next at 2 the image, tag, pattern and ticks come from indexes 2, 3, 4 and 5; with next
    // at 1, from 1 to 4. Operands left out at the end take the defaults: empty strings and 60
    // ticks.
    particle.image = or_default(operands, next, String{});
    particle.tag = or_default(operands, next + 1, String{});
    particle.pattern = or_default(operands, next + 2, String{});
    particle.ticks_to_live = or_default(operands, next + 3, Number{60});
    return particle;
}

namespace {

// Maps the long and the short spelling to one value: both "NorthEast" and "NE" end as NorthEast.
// The grammar is expected to admit no other word, so anything else is unreachable rather than a
// user error.
SlopeDirection slope_direction(const BuildContext& ctx, const Pair& slope) {
    const Pair* dir = find_child(slope, Rule::slope_dir);
    if (dir == nullptr) ctx.unreachable("grammar guarantees slope_dir follows SLOPE");
    std::string word(ctx.trimmed(*dir));
    for (char& c : word) {
        // Only the letters A to Z are changed, which keeps the comparison independent of the
        // locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (word == "northeast" || word == "ne") return SlopeDirection::NorthEast;
    if (word == "northwest" || word == "nw") return SlopeDirection::NorthWest;
    if (word == "southeast" || word == "se") return SlopeDirection::SouthEast;
    if (word == "southwest" || word == "sw") return SlopeDirection::SouthWest;
    ctx.unreachable("grammar restricts slope_dir to compass values, got " + word);
}

BoundaryAdd build_boundary_add(const BuildContext& ctx, const Pair& pair) {
    // Starting values for the parts a statement leaves out: empty tag, area 0, no layer, no slope,
    // and both flags off.
    BoundaryAdd add{String{}, Number{0}, {}, std::nullopt, false, false};
    // Counts expressions alone, so a modifier standing between two operands does not shift their
    // meaning. The first is the tag, the second the area, and a later one the layer.
    std::size_t operands = 0;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::expression) {
            Expr operand = build_expression(ctx, child);
            if (operands == 0) {
                add.tag = std::move(operand);
            } else if (operands == 1) {
                add.area = std::move(operand);
            } else {
                add.layer = std::move(operand);
            }
            ++operands;
        } else if (child.rule == Rule::boundary_modifier) {
            const Pair& modifier = first_child(ctx, child);
            // Each modifier child holds one kind, but several children may follow each other, so
            // SOLID, ENCLOSURE and a slope can be combined in any order.
            if (modifier.rule == Rule::boundary_solid_mod) add.solid = true;
            if (modifier.rule == Rule::boundary_enclosure_mod) add.enclosure = true;
            if (modifier.rule == Rule::boundary_slope_mod) {
                add.slope = slope_direction(ctx, modifier);
            }
        }
    }
    return add;
}

}  // namespace

StatementKind build_boundary(const BuildContext& ctx, const Pair& pair, TextPlace) {
    const Pair& inner = first_child(ctx, pair);
    switch (inner.rule) {
        case Rule::boundary_add_stmt:
            return build_boundary_add(ctx, inner);
        case Rule::boundary_delete_stmt: {
            std::vector<Expr> operands = build_expression_list(ctx, inner);
            // Without an operand the tag to delete is an empty string literal.
            return BoundaryDelete{or_default(operands, 0, String{})};
        }
        case Rule::boundary_clear_stmt:
            return BoundaryClear{};
        default:
            ctx.unreachable("Unexpected boundary rule: " +
                            std::string(core::rule_name(inner.rule)));
    }
}

StatementKind build_set_mutation(const BuildContext& ctx, const Pair& pair, TextPlace) {
    const Pair* name = find_child(pair, Rule::ident);
    // Clear is the starting action and stands when no expression follows. An expression turns it
    // into Set, or into Delete if the statement's own words hold DELETE. A missing identifier
    // leaves an empty name.
    SetMutation mutation{name ? ctx.name(*name) : Name{}, {MutationBehaviorAction::Clear{}}};
    if (OptExpr behavior = graphics::first_expression(ctx, pair)) {
        if (graphics::keyword_text_holds(ctx, pair, "DELETE")) {
            mutation.behavior = {MutationBehaviorAction::Delete{std::move(*behavior)}};
        } else {
            mutation.behavior = {MutationBehaviorAction::Set{std::move(*behavior)}};
        }
    }
    return mutation;
}

StatementKind build_set_mutationpoint(const BuildContext& ctx, const Pair& pair, TextPlace) {
    const Pair* name = find_child(pair, Rule::ident);
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    // Missing operands count as 0, so operands 5 and 7 give 5, 7 and 0.
    return SetMutationPoint{name ? ctx.name(*name) : Name{}, or_default(operands, 0, Number{0}),
                            or_default(operands, 1, Number{0}), or_default(operands, 2, Number{0})};
}

}  // namespace velto::ast
