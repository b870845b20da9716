// Operand helpers and keyword-text readers of the graphics and sprite builders.
#include "veltocore/ast/graphics_build_support.hpp"

#include <cstdint>
#include <utility>

namespace velto::ast::graphics {

// Moves the operand out, so each index should be read only once; the list keeps its size, and the
// other indexes stay valid.
Expr required(const BuildContext& ctx, std::vector<Expr>& list, std::size_t index) {
    if (index >= list.size()) ctx.unreachable();
    return std::move(list[index]);
}

Expr or_default(std::vector<Expr>& list, std::size_t index, Expr fallback) {
    return index < list.size() ? std::move(list[index]) : std::move(fallback);
}

OptExpr optional(std::vector<Expr>& list, std::size_t index) {
    if (index >= list.size()) return std::nullopt;
    return OptExpr(std::move(list[index]));
}

OptExpr first_expression(const BuildContext& ctx, const core::Pair& pair) {
    const core::Pair* child = find_child(pair, core::Rule::expression);
    if (child == nullptr) return std::nullopt;
    return OptExpr(build_expression(ctx, *child));
}

// Operands after the second are dropped.
std::optional<ExprPair> expr_pair(std::vector<Expr> list) {
    if (list.size() < 2) return std::nullopt;
    return ExprPair{std::move(list[0]), std::move(list[1])};
}

// Two operands give an angle without a pivot, the second being dropped; (90, 8, 8) gives angle 90
// and pivot (8, 8).
std::optional<Rotation> rotation(std::vector<Expr> list) {
    if (list.empty()) return std::nullopt;
    Rotation turn{std::move(list[0]), std::nullopt};
    if (list.size() >= 3) turn.pivot = ExprPair{std::move(list[1]), std::move(list[2])};
    return turn;
}

// Copies the gaps between children, which must come in source order. "Scale(x, y)" with children x
// and y gives "SCALE( ,  )".
std::string keyword_text(const BuildContext& ctx, const core::Pair& pair) {
    const std::string_view text = ctx.text(pair);
    std::string own;
    own.reserve(text.size());
    std::uint32_t at = pair.start;
    auto append = [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t i = from; i < to; ++i) {
            // Pair offsets count from the start of the source, while `text` begins at the pair
            // itself.
            char c = text[i - pair.start];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            own += c;
        }
    };
    for (const core::Pair& child : pair.inner) {
        append(at, child.start);
        own += ' ';  // keeps the words on either side of an operand apart
        at = child.end;
    }
    append(at, pair.end);
    return own;
}

// Matches a substring, not a whole word: "FLIP" is also found in "FLIPX".
bool keyword_text_holds(const BuildContext& ctx, const core::Pair& pair, std::string_view word) {
    return keyword_text(ctx, pair).find(word) != std::string::npos;
}

// "BEHAVIOR DELETE b$" with b$ as a child: the first loop stops at 8, the second at 9, and the
// word ends at 15, giving "DELETE". For "BEHAVIOR b$" the operand is already a space, so `i`
// reaches the end and the result is empty.
std::string word_after_clause_keyword(const BuildContext& ctx, const core::Pair& pair) {
    const std::string own = keyword_text(ctx, pair);
    auto is_letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    std::size_t i = 0;
    while (i < own.size() && is_letter(own[i])) ++i;  // the clause's own keyword
    while (i < own.size() && (own[i] == ' ' || own[i] == '\t')) ++i;
    std::size_t end = i;
    while (end < own.size() && is_letter(own[end])) ++end;
    return own.substr(i, end - i);
}

}  // namespace velto::ast::graphics
