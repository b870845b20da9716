// Compact text of parse trees for grammar tests, e.g.
//   program(statement(assignment(lvalue(ident) expression(...))) EOI)
// so that a table row can state a whole tree, or the exact error display, in one string.
// Texts are shown in single quotes (ident'x'), which keeps the rows plain C++ strings.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "veltocore/grammar/parser.hpp"

namespace velto::core::testing {

struct TreeStyle {
    // Pairs of these rules print as name'text', without their inner pairs.
    std::vector<Rule> opaque;
    // A pair of one of these rules holding exactly one inner pair of another rule prints as that
    // inner pair, so the precedence ladder around an operand does not hide the shape.
    std::vector<Rule> collapse;
    // Pairs without inner pairs print their text as well, when it is not empty: ident'x'.
    bool leaf_text = false;
};

// The ladder of expression levels that stands around every operand.
inline const std::vector<Rule>& expression_levels() {
    static const std::vector<Rule> levels = {Rule::expression,
                                             Rule::or_expr,
                                             Rule::and_expr,
                                             Rule::not_expr,
                                             Rule::comparison_expr,
                                             Rule::additive_expr,
                                             Rule::multiplicative_expr,
                                             Rule::unary_expr,
                                             Rule::postfix_expr,
                                             Rule::primary};
    return levels;
}

// Statements with their expressions shown as text: expression'x + 1'.
inline TreeStyle statement_style() {
    return TreeStyle{{Rule::expression}, {}, true};
}

// Expressions with the single-operand levels collapsed and the leaves' text shown.
inline TreeStyle expression_style() {
    return TreeStyle{{}, expression_levels(), true};
}

inline std::string quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out + "'";
}

inline std::string compact_pair(const ParseTree& tree, const Pair& pair, const TreeStyle& style) {
    auto listed = [](const std::vector<Rule>& rules, Rule rule) {
        return std::find(rules.begin(), rules.end(), rule) != rules.end();
    };
    // A parenthesised expression stays visible as primary(...).
    const bool parenthesised = pair.rule == Rule::primary && pair.inner.size() == 1 &&
                               pair.inner.front().rule == Rule::expression;
    if (listed(style.collapse, pair.rule) && pair.inner.size() == 1 &&
        pair.inner.front().rule != pair.rule && !parenthesised)
        return compact_pair(tree, pair.inner.front(), style);
    std::string out(rule_name(pair.rule));
    if (listed(style.opaque, pair.rule)) return out + quoted(tree.text(pair));
    if (pair.inner.empty())
        return style.leaf_text && pair.end > pair.start ? out + quoted(tree.text(pair)) : out;
    out += "(";
    for (std::size_t i = 0; i < pair.inner.size(); ++i) {
        if (i) out += " ";
        out += compact_pair(tree, pair.inner[i], style);
    }
    return out + ")";
}

inline std::string compact_tree(const ParseTree& tree, const TreeStyle& style = {}) {
    std::string out;
    for (const auto& pair : tree.pairs()) {
        if (!out.empty()) out += " ";
        out += compact_pair(tree, pair, style);
    }
    return out;
}

// The compact tree of a successful parse, or "error\n" followed by the six-line display.
inline std::string parse_compact(Rule start, std::string_view text, const TreeStyle& style = {}) {
    const ParseResult result = parse(start, text);
    if (const auto* error = std::get_if<ParseError>(&result)) return "error\n" + error->display();
    return compact_tree(std::get<ParseTree>(result), style);
}

// Only the last line of a failed parse's display (" = expected ..."), or "ok".
inline std::string parse_message(Rule start, std::string_view text) {
    const ParseResult result = parse(start, text);
    if (const auto* error = std::get_if<ParseError>(&result))
        return std::to_string(error->line) + ":" + std::to_string(error->column) + " " +
               error->message;
    return "ok";
}

}  // namespace velto::core::testing
