// Compact text of the pairs that a graphics or sprite statement leaves, for case tables.
// `graphics_shape` parses a one-statement program and renders the statement's own pair: an
// `expression` as {its text}, `ident` and `string` with their text, `statement` and
// `graphics_stmt` by their one inner pair, every other pair as name(inner pairs).
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "veltocore/grammar/parser.hpp"

namespace velto::testing {

inline std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

inline void render_pair(const core::ParseTree& tree, const core::Pair& pair, std::string& out) {
    using core::Rule;
    const std::string_view text = tree.text(pair);
    switch (pair.rule) {
        case Rule::expression:
            out.append("{").append(trimmed(text)).append("}");
            return;
        case Rule::ident:
        case Rule::string:
            out.append(core::rule_name(pair.rule)).append("{").append(text).append("}");
            return;
        case Rule::statement:
        case Rule::graphics_stmt:
            if (pair.inner.size() == 1) {
                render_pair(tree, pair.inner.front(), out);
                return;
            }
            break;
        default:
            break;
    }
    out.append(core::rule_name(pair.rule));
    if (pair.inner.empty()) return;
    out.append("(");
    for (std::size_t i = 0; i < pair.inner.size(); ++i) {
        if (i > 0) out.append(" ");
        render_pair(tree, pair.inner[i], out);
    }
    out.append(")");
}

// The shapes of the statements of `source`, joined by " ; "; "parse error" when the text does
// not parse. A statement of another family shows its family pair ("assignment(...)").
inline std::string graphics_shape(std::string_view source) {
    const core::ParseResult result = core::parse(core::Rule::program, source);
    if (std::holds_alternative<core::ParseError>(result)) return "parse error";
    const auto& tree = std::get<core::ParseTree>(result);
    const core::Pair& program = tree.pairs().front();
    std::string out;
    int statements = 0;
    for (const core::Pair& child : program.inner) {
        if (child.rule != core::Rule::statement) continue;
        if (statements++ > 0) out.append(" ; ");
        render_pair(tree, child, out);
    }
    return out;
}

}  // namespace velto::testing
