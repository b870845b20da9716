// Builders of CREATE LAYER, CREATE MAP, SET LAYER, SET SCROLL and SET CURSOR.
#include <string>
#include <utility>

#include "veltocore/ast/graphics_build_support.hpp"
#include "veltocore/ast/graphics_builders.hpp"

namespace velto::ast {

using core::Pair;
using core::Rule;
using graphics::optional;
using graphics::or_default;

// Operands are positional and each has its own default: none gives 0, 800, 600, and a single 3
// gives 3, 800, 600. A later operand cannot be given without those before it.
StatementKind build_create_layer(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    return CreateLayer{or_default(operands, 0, Number{0}), or_default(operands, 1, Number{800}),
                       or_default(operands, 2, Number{600})};
}

StatementKind build_create_map(const BuildContext& ctx, const Pair& pair, TextPlace) {
    // Holds one layer range until the loop is over. What a range means depends on how many there
    // are, which is known just after all children are read.
    struct Spec {
        Expr start;
        OptExpr end;
    };
    // Parts that the statement leaves out keep these values, among them the start and end fields
    // when the number of ranges is neither one nor two.
    CreateMap map{String{}, {}, {}, Number{0}, {}, {}, false, false};
    std::vector<Spec> specs;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::expression:
                map.file = build_expression(ctx, child);
                break;
            case Rule::create_map_layer_spec: {
                std::vector<Expr> range = build_expression_list(ctx, child);
                // The start falls back to 0, while a missing end stays empty, so a range with one
                // number remains distinct from one whose ends are equal.
                specs.push_back(Spec{or_default(range, 0, Number{0}), optional(range, 1)});
                break;
            }
            case Rule::create_map_speed:
                map.speed = graphics::first_expression(ctx, child);
                break;
            case Rule::create_map_wrapx:
                map.wrap_x = true;
                break;
            case Rule::create_map_wrapy:
                map.wrap_y = true;
                break;
            default:
                break;
        }
    }
    // One range is the AS LAYER range; with two, the first is the map's own layer range.
    if (specs.size() == 1) {
        // A single range 5 to 6 sets dest_start to 5 and dest_end to 6 and leaves the source
        // fields alone. Had 1 to 2 stood before it, the branch below would put 1 and 2 in the
        // source fields and 5 and 6 here.
        map.dest_start = std::move(specs[0].start);
        map.dest_end = std::move(specs[0].end);
    } else if (specs.size() == 2) {
        map.source_start = std::move(specs[0].start);
        map.source_end = std::move(specs[0].end);
        map.dest_start = std::move(specs[1].start);
        map.dest_end = std::move(specs[1].end);
    }
    return map;
}

namespace {

LayerShaderAction read_layer_shader(const BuildContext& ctx, const Pair& clause) {
    OptExpr name = graphics::first_expression(ctx, clause);
    // A clause without an expression means that the shader is to be removed, so Clear is a valid
    // result and not an error.
    if (!name) return {LayerShaderAction::Clear{}};
    LayerShaderAction::Set set{std::move(*name), {}};
    // Parameters are optional; without them the Set action carries an empty list.
    if (const Pair* params = find_child(clause, Rule::shader_params)) {
        set.params = build_shader_param_list(ctx, *params);
    }
    return {std::move(set)};
}

}  // namespace

StatementKind build_set_layer(const BuildContext& ctx, const Pair& pair, TextPlace) {
    // Settings that the statement does not mention keep these initial values. An unset wrap thus
    // stays distinct from WRAPX OFF, which stores false.
    SetLayer layer{Number{0}, {}, {}, std::nullopt, std::nullopt};
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::expression:
                layer.layer = build_expression(ctx, child);
                break;
            case Rule::set_layer_modifier: {
                // The modifier pair is a wrapper; its child tells which setting is meant. Other
                // rules are passed over.
                const Pair& modifier = first_child(ctx, child);
                if (modifier.rule == Rule::alpha_mod) {
                    layer.alpha = graphics::first_expression(ctx, modifier);
                } else if (modifier.rule == Rule::set_layer_wrapx ||
                           modifier.rule == Rule::set_layer_wrapy) {
                    // WRAPX alone and WRAPX ON wrap; only OFF turns wrapping off.
                    const bool on = ctx.upper(modifier).find("OFF") == std::string::npos;
                    (modifier.rule == Rule::set_layer_wrapx ? layer.wrap_x : layer.wrap_y) = on;
                }
                break;
            }
            case Rule::set_layer_shader:
                layer.shader = read_layer_shader(ctx, child);
                break;
            default:
                break;
        }
    }
    return layer;
}

StatementKind build_set_scroll(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    // A single operand is the whole offset, for example a coordinate value, and is stored as it
    // stands.
    if (operands.size() == 1) return SetScroll{std::move(operands[0])};
    // Otherwise the offset is put together from two components: 5 and 7 give the coordinate (5,
    // 7), and no operands give (0, 0). Both forms thus reach SetScroll as one expression.
    CoordLiteral offset;
    offset.components.push_back(or_default(operands, 0, Number{0}));
    offset.components.push_back(or_default(operands, 1, Number{0}));
    return SetScroll{std::move(offset)};
}

// All three operands are optional and filled by position, so a statement without operands gives a
// node with three empty fields.
StatementKind build_set_cursor(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    return SetCursor{optional(operands, 0), optional(operands, 1), optional(operands, 2)};
}

}  // namespace velto::ast
