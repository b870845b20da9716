// Builder of POLYGON: its vertices or the variable that holds them, colour, fill and texture,
// and the transforms of the polygon and of its texture mapping.
#include <utility>

#include "veltocore/ast/graphics_build_support.hpp"
#include "veltocore/ast/graphics_builders.hpp"

namespace velto::ast {

using core::Pair;
using core::Rule;

namespace {

// The position is the first operand and the texture coordinate the second, by position.
PolygonVertex build_polygon_vertex(const BuildContext& ctx, const Pair& pair) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    // A vertex without a position is an error, while a missing texture coordinate is passed on as
    // absent.
    return PolygonVertex{graphics::required(ctx, operands, 0), graphics::optional(operands, 1)};
}

// Keeps the vertices in the order written, which defines the outline. Children of other rules are
// passed over, and the number of vertices is not checked here.
std::vector<PolygonVertex> collect_polygon_vertices(const BuildContext& ctx, const Pair& list) {
    std::vector<PolygonVertex> vertices;
    for (const Pair& child : list.inner) {
        if (child.rule == Rule::polygon_vertex) {
            vertices.push_back(build_polygon_vertex(ctx, child));
        }
    }
    return vertices;
}

PolygonUv read_uv_mapping(const BuildContext& ctx, const Pair& uv) {
    // An empty list is the starting source, so a mapping made up of modifiers alone is still
    // valid. The four remaining members start unset.
    PolygonUv mapping{UvSource{UvSource::List{}}, {}, {}, {}, {}};
    for (const Pair& child : uv.inner) {
        switch (child.rule) {
            case Rule::uv_coord_list:
                mapping.source = UvSource{UvSource::List{build_expression_list(ctx, child)}};
                break;
            case Rule::ident:
                // Coordinates come either from a list or from a variable. Both write the same
                // member, so the later child would win if both were present.
                mapping.source = UvSource{UvSource::VariableName{ctx.name(child)}};
                break;
            case Rule::uv_modifier:
                // Writes into the mapping and not into the polygon, so the transforms of the
                // texture stay apart from those of the shape.
                graphics::read_shared_modifier(ctx, first_child(ctx, child), mapping);
                break;
            default:
                break;
        }
    }
    return mapping;
}

}  // namespace

StatementKind build_polygon(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Polygon polygon;
    // Tracks the one mandatory part that the node itself does not report as missing.
    bool have_color = false;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::polygon_vertex_list:
                polygon.vertices =
                    VertexSource{VertexSource::List{collect_polygon_vertices(ctx, child)}};
                break;
            case Rule::ident:
                // An identifier directly under the statement names the variable that holds the
                // vertices. Names inside the colour or the modifiers sit deeper and do not reach
                // this case.
                polygon.vertices = VertexSource{VertexSource::VariableName{ctx.name(child)}};
                break;
            case Rule::expression:
                polygon.color = build_expression(ctx, child);
                have_color = true;
                break;
            case Rule::polygon_opt_fill_texture: {
                std::vector<Expr> operands = build_expression_list(ctx, child);
                // Fill comes first and texture second, so a single operand is the fill. A texture
                // has to be preceded by a fill operand.
                polygon.fill = graphics::optional(operands, 0);
                polygon.texture = graphics::optional(operands, 1);
                break;
            }
            case Rule::polygon_modifier: {
                const Pair& inner = first_child(ctx, child);
                // A texture mapping has its own nested modifiers and needs its own reader. The
                // other kinds share read_shared_modifier, which read_uv_mapping also uses.
                if (inner.rule == Rule::uv_mod) {
                    polygon.modifiers.uv = read_uv_mapping(ctx, inner);
                } else {
                    graphics::read_shared_modifier(ctx, inner, polygon.modifiers);
                }
                break;
            }
            default:
                break;
        }
    }
    // Checked after the loop, because the colour may come after other children. The vertices are
    // not checked.
    if (!have_color) ctx.unreachable();
    return polygon;
}

}  // namespace velto::ast
