// The expression operands of a media statement taken by position, as the audio, video and
// gamepad builders read them.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "veltocore/ast/builder_support.hpp"

namespace velto::ast {

// The pair's own `expression` children in source order; expressions inside clause pairs are
// not among them.
class Operands {
  public:
    Operands(const BuildContext& ctx, const core::Pair& pair)
        : ctx_(ctx), list_(build_expression_list(ctx, pair)) {}

    // An operand the grammar always supplies; its absence is an internal error.
    [[nodiscard]] Expr required(std::size_t index) {
        if (index >= list_.size()) ctx_.unreachable();
        return std::move(list_[index]);
    }
    [[nodiscard]] OptExpr optional(std::size_t index) {
        if (index >= list_.size()) return std::nullopt;
        return OptExpr(std::move(list_[index]));
    }
    [[nodiscard]] Expr or_else(std::size_t index, Expr fallback) {
        return index < list_.size() ? std::move(list_[index]) : std::move(fallback);
    }
    // The first two operands as a pair, when there are two.
    [[nodiscard]] OptBox<ExprPair> pair_from(std::size_t index) {
        if (index + 1 >= list_.size()) return std::nullopt;
        return ExprPair{std::move(list_[index]), std::move(list_[index + 1])};
    }

  private:
    const BuildContext& ctx_;
    std::vector<Expr> list_;
};

// A kind whose fields are two operands that the grammar always supplies, in source order.
template <typename Kind>
[[nodiscard]] Kind two_operands(const BuildContext& ctx, const core::Pair& pair) {
    Operands operands(ctx, pair);
    Expr first = operands.required(0);
    return Kind{std::move(first), operands.required(1)};
}

}  // namespace velto::ast
