// What every statement builder works with: the build context (pair texts and places), the shared
// helpers (expressions, blocks, string literals, names) and the one way to stop a build.
//
// A builder has the signature of StatementBuilder: it reads the children of its statement's pair
// once, in source order, acting on each child by its Rule (never by text), and returns the
// statement kind with its fields; the dispatcher adds the position. Builders are routed to their
// rules in statement_rules.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/ast/program.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::ast {

// Where a statement starts in the parsed text: 1-based line and column (in characters).
struct TextPlace {
    std::size_t line = 0;
    std::size_t column = 0;
};

class BuildContext {
  public:
    explicit BuildContext(const core::ParseTree& tree) : tree_(tree) {}

    // The span of the pair as parsed. Spans of non-atomic pairs can end in blanks.
    [[nodiscard]] std::string_view text(const core::Pair& pair) const { return tree_.text(pair); }
    // The span without leading and trailing spaces and tabs.
    [[nodiscard]] std::string_view trimmed(const core::Pair& pair) const;
    // The trimmed text upper-cased: how every name looked up at run time is kept.
    [[nodiscard]] Name name(const core::Pair& pair) const;
    [[nodiscard]] std::string upper(const core::Pair& pair) const;
    // The content of a `string` pair: quotes dropped, doubled quotes made single.
    [[nodiscard]] std::string unquoted(const core::Pair& pair) const;
    [[nodiscard]] TextPlace place(const core::Pair& pair) const;

    // Stops the build for a tree the grammar cannot produce. The error text is
    // "internal error: entered unreachable code" followed by ": " and `detail` when given.
    [[noreturn]] void unreachable(std::string_view detail = {}) const;
    // Stops the build for a statement that parsed but cannot run as written; the error names
    // the place of `pair`.
    [[noreturn]] void refuse(const core::Pair& pair, std::string_view message) const;

  private:
    const core::ParseTree& tree_;
};

using StatementBuilder = StatementKind (*)(const BuildContext& ctx, const core::Pair& pair,
                                           TextPlace at);

// The builder of the families whose builders are not written yet: stops the build with
// "internal error: entered unreachable code: No builder yet for statement rule: <rule>".
StatementKind build_not_yet(const BuildContext& ctx, const core::Pair& pair, TextPlace at);

// The statement of a `statement` pair, placed at the pair's start.
[[nodiscard]] Statement build_statement(const BuildContext& ctx, const core::Pair& pair);
// The statement made from the pair of a statement rule or of a grouping rule, placed at `at`.
[[nodiscard]] Statement dispatch_statement_rule(const BuildContext& ctx, const core::Pair& pair,
                                                TextPlace at);
// The statements of the `statement` children of `pair`, in source order.
[[nodiscard]] Block build_block(const BuildContext& ctx, const core::Pair& pair);

// An `expression` pair as an Expr, and the `expression` children of any pair as a list.
[[nodiscard]] Expr build_expression(const BuildContext& ctx, const core::Pair& pair);
[[nodiscard]] std::vector<Expr> build_expression_list(const BuildContext& ctx,
                                                      const core::Pair& pair);

// A string token's text with its first and last character dropped and each two consecutive
// double quotes, scanned from the left, made one.
[[nodiscard]] std::string unquote_string_literal(std::string_view text);
// A number token's value, correctly rounded; beyond the float range +infinity, below it 0.
[[nodiscard]] double number_value(std::string_view text);
// ASCII upper-casing with full Unicode upper-casing for any other text.
[[nodiscard]] std::string upper_case(std::string_view text);

// The first child of `pair`; a missing child is an internal error.
[[nodiscard]] const core::Pair& first_child(const BuildContext& ctx, const core::Pair& pair);
// The first child of the given rule, or null.
[[nodiscard]] const core::Pair* find_child(const core::Pair& pair, core::Rule rule);

}  // namespace velto::ast
