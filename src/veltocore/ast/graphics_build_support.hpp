// Helpers shared by the graphics and sprite builders: operands by position, operand pairs and
// rotations, and the words a statement writes between its operands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltocore/ast/builder_support.hpp"

namespace velto::ast::graphics {

// The operand at `index`; the grammar guarantees it, so a missing one stops the build.
[[nodiscard]] Expr required(const BuildContext& ctx, std::vector<Expr>& list, std::size_t index);
// The operand at `index`, or `fallback` for trees that do not reach that far.
[[nodiscard]] Expr or_default(std::vector<Expr>& list, std::size_t index, Expr fallback);
// The operand at `index`, absent when the list is shorter.
[[nodiscard]] OptExpr optional(std::vector<Expr>& list, std::size_t index);

// The first `expression` child, built; absent without one.
[[nodiscard]] OptExpr first_expression(const BuildContext& ctx, const core::Pair& pair);

// The first two operands of a clause as a pair; absent with fewer.
[[nodiscard]] std::optional<ExprPair> expr_pair(std::vector<Expr> list);
// An angle and, with three operands, the pivot; absent without an angle.
[[nodiscard]] std::optional<Rotation> rotation(std::vector<Expr> list);

// The pair's text with the spans of its children cut out, ASCII letters upper-cased: the
// keywords, commas and parentheses it wrote itself.
[[nodiscard]] std::string keyword_text(const BuildContext& ctx, const core::Pair& pair);
// Whether the keyword text holds `word` (upper case).
[[nodiscard]] bool keyword_text_holds(const BuildContext& ctx, const core::Pair& pair,
                                      std::string_view word);
// The word written right after a clause's own keyword ("DELETE" in BEHAVIOR DELETE b$), or
// empty when an operand or nothing follows it.
[[nodiscard]] std::string word_after_clause_keyword(const BuildContext& ctx,
                                                    const core::Pair& pair);

// The modifiers that images, sprites and polygons share (ALPHA, SCALE, SCALETO, ROTATE, OFFSET,
// FLIPX, FLIPY), read from the modifier's own pair `inner` into the field of the same name in
// `target`, a later one of a kind replacing an earlier one. False for a rule that `target` has
// no field for. A modifier with too few operands changes nothing.
template <typename Target>
bool read_shared_modifier(const BuildContext& ctx, const core::Pair& inner, Target& target) {
    using core::Rule;
    switch (inner.rule) {
        case Rule::scale_mod:
            if (auto factors = expr_pair(build_expression_list(ctx, inner))) {
                target.scale = std::move(*factors);
            }
            return true;
        case Rule::scaleto_mod:
            if (auto size = expr_pair(build_expression_list(ctx, inner))) {
                target.scale_to = std::move(*size);
            }
            return true;
        case Rule::rotate_mod:
            if (auto turn = rotation(build_expression_list(ctx, inner))) {
                target.rotate = std::move(*turn);
            }
            return true;
        case Rule::offset_mod:
            if constexpr (requires { target.offset; }) {
                if (auto shift = expr_pair(build_expression_list(ctx, inner))) {
                    target.offset = std::move(*shift);
                }
                return true;
            }
            return false;
        case Rule::alpha_mod:
            if constexpr (requires { target.alpha; }) {
                if (OptExpr alpha = first_expression(ctx, inner)) target.alpha = std::move(alpha);
                return true;
            }
            return false;
        case Rule::flipx_mod:
            if constexpr (requires { target.flip_x; }) {
                target.flip_x = true;
                return true;
            }
            return false;
        case Rule::flipy_mod:
            if constexpr (requires { target.flip_y; }) {
                target.flip_y = true;
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace velto::ast::graphics
