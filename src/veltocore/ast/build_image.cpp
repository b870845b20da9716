// Builders of the image statements (LOADPNG and LOADIMG, NEWIMAGE, ASIMAGE, PUTIMAGE, GETIMAGE,
// SET IMAGE, TEXTTOIMAGE, TOSPRITESHEET) and of FREE.
#include <array>
#include <string>
#include <utility>

#include "veltocore/ast/graphics_build_support.hpp"
#include "veltocore/ast/graphics_builders.hpp"

namespace velto::ast {

using core::Pair;
using core::Rule;
using graphics::optional;
using graphics::required;

namespace {

// The frame size of an AS SPRITESHEET clause, a child of its own beside the operands.
OptBox<ExprPair> spritesheet_of(const BuildContext& ctx, const Pair& pair) {
    const Pair* clause = find_child(pair, Rule::spritesheet_clause);
    // No clause means a plain image and is no error. A clause that does not yield a pair of
    // expressions stops the build.
    if (clause == nullptr) return std::nullopt;
    auto size = graphics::expr_pair(build_expression_list(ctx, *clause));
    if (!size) ctx.unreachable();
    return std::move(*size);
}

// Turns an operand list into an array of fixed size. At least N operands are needed; those after
// the first N are dropped. The list is taken by value, so its elements can be moved out.
template <std::size_t N>
std::array<Expr, N> first_n(const BuildContext& ctx, std::vector<Expr> operands) {
    if (operands.size() < N) ctx.unreachable();
    std::array<Expr, N> picked;
    for (std::size_t i = 0; i < N; ++i) picked[i] = std::move(operands[i]);
    return picked;
}

void apply_putimage_modifier(const BuildContext& ctx, PutImageModifiers& modifiers,
                             const Pair& modifier) {
    const Pair& inner = first_child(ctx, modifier);
    // The shared reader goes first and returns true when it has handled the modifier; the tests
    // below then see just what it left over.
    if (graphics::read_shared_modifier(ctx, inner, modifiers)) return;
    if (inner.rule == Rule::region_mod) {
        // A region needs four expressions and a map five. The array size states this, and first_n
        // stops the build when there are fewer.
        modifiers.region = first_n<4>(ctx, build_expression_list(ctx, inner));
    } else if (inner.rule == Rule::map_mod) {
        modifiers.map = first_n<5>(ctx, build_expression_list(ctx, inner));
    }
    // origin_mod: PUTIMAGE has no origin; the modifier is accepted and dropped.
}

}  // namespace

// Both operands are required and read by position; the frame size is optional and comes from its
// own clause.
StatementKind build_loadimg(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    return LoadImg{required(ctx, operands, 0), required(ctx, operands, 1),
                   spritesheet_of(ctx, pair)};
}

// Four operands are required, so with three the last call of required fails. The frame size is
// handled as in build_loadimg.
StatementKind build_newimage(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    return NewImage{required(ctx, operands, 0), required(ctx, operands, 1),
                    required(ctx, operands, 2), required(ctx, operands, 3),
                    spritesheet_of(ctx, pair)};
}

StatementKind build_asimage(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    return AsImage{required(ctx, operands, 0), required(ctx, operands, 1),
                   required(ctx, operands, 2), required(ctx, operands, 3)};
}

StatementKind build_putimage(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    // The frame starts out unset and the modifiers at their defaults, so a PUTIMAGE with two
    // operands is already complete before the loop runs.
    PutImage put{required(ctx, operands, 0), required(ctx, operands, 1), std::nullopt, {}};
    // The optional parts are matched by rule and may come in any order. All modifiers write to the
    // same set, so when REGION occurs twice the later one replaces the earlier.
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::putimage_frame) {
            put.frame = graphics::first_expression(ctx, child);
        } else if (child.rule == Rule::putimage_modifier) {
            apply_putimage_modifier(ctx, *put.modifiers, child);
        }
    }
    return put;
}

StatementKind build_getimage(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    return GetImage{required(ctx, operands, 0), required(ctx, operands, 1)};
}

StatementKind build_setimage(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    return SetImage{required(ctx, operands, 0)};
}

// The first two operands are required. The last two are filled by position, so the fourth cannot
// be given without the third.
StatementKind build_texttoimage(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    return TextToImage{required(ctx, operands, 0), required(ctx, operands, 1),
                       optional(operands, 2), optional(operands, 3)};
}

StatementKind build_tospritesheet(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    ToSpriteSheet sheet{required(ctx, operands, 0), {}};
    // Operand 0 has gone into the node above, so the sources start at 1: four operands give three
    // sources, and a single one leaves the list empty.
    for (std::size_t i = 1; i < operands.size(); ++i) {
        sheet.sources.push_back(std::move(operands[i]));
    }
    return sheet;
}

// The rule of the child picks the kind, and the name is read from inside that child, not from the
// outer pair.
StatementKind build_free(const BuildContext& ctx, const Pair& pair, TextPlace) {
    const Pair& target = first_child(ctx, pair);
    // This value does not survive as a fallback: each case sets kind, and an unknown rule stops
    // the build.
    FreeKind kind = FreeKind::Image;
    switch (target.rule) {
        case Rule::free_mp3_stmt:
            kind = FreeKind::Mp3;
            break;
        case Rule::free_wav_stmt:
            kind = FreeKind::Wav;
            break;
        case Rule::free_image_stmt:
            kind = FreeKind::Image;
            break;
        case Rule::free_layer_stmt:
            kind = FreeKind::Layer;
            break;
        default:
            ctx.unreachable("Unexpected free sub-rule: " +
                            std::string(core::rule_name(target.rule)));
    }
    OptExpr name = graphics::first_expression(ctx, target);
    // The check has to stand before the dereference below, because first_expression may return an
    // empty value.
    if (!name) ctx.unreachable();
    return Free{std::move(*name), kind};
}

}  // namespace velto::ast
