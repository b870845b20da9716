// The build context and the small helpers that the statement builders share.
#include "veltocore/ast/builder_support.hpp"

#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "veltobase/unicode_case.hpp"
#include "veltocore/ast/build_failure.hpp"

namespace velto::ast {

namespace {

// Line breaks do not count as blanks, so a span that ends in one keeps it, along with the blanks
// before it.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Returns a view into the caller's text without copying, so it is valid only as long as that text.
// Text made up of blanks gives an empty view.
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// A single non-ASCII character sends the whole text to the Unicode routine, where the length may
// change: full upper-casing turns "ß" into "SS". The ASCII path keeps the length.
std::string upper_case(std::string_view text) {
    if (!velto::unicode::is_ascii(text)) return velto::unicode::to_upper(text);
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::string_view BuildContext::trimmed(const core::Pair& pair) const {
    return trim_blanks(tree_.text(pair));
}

Name BuildContext::name(const core::Pair& pair) const {
    return Name(upper(pair));
}

std::string BuildContext::upper(const core::Pair& pair) const {
    return upper_case(trimmed(pair));
}

// Trimming must come first: the unquoting drops the first and last characters whatever they are,
// so a trailing blank would be dropped in place of the closing quote.
std::string BuildContext::unquoted(const core::Pair& pair) const {
    return unquote_string_literal(trimmed(pair));
}

TextPlace BuildContext::place(const core::Pair& pair) const {
    const core::LineCol at = tree_.line_col(pair.start);
    return TextPlace{at.line, at.column};
}

// Carries no place, unlike refuse(), because the error concerns the tree and not a line of the
// program.
void BuildContext::unreachable(std::string_view detail) const {
    std::string message = "internal error: entered unreachable code";
    if (!detail.empty()) {
        message += ": ";
        message += detail;
    }
    throw BuildFailure{std::move(message), std::nullopt};
}

void BuildContext::refuse(const core::Pair& pair, std::string_view message) const {
    throw BuildFailure{std::string(message), place(pair)};
}

// Needs no return value, since unreachable() does not return.
StatementKind build_not_yet(const BuildContext& ctx, const core::Pair& pair, TextPlace) {
    ctx.unreachable(std::string("No builder yet for statement rule: ") +
                    std::string(core::rule_name(pair.rule)));
}

std::string unquote_string_literal(std::string_view text) {
    if (text.size() < 2) return {};
    const std::string_view inside = text.substr(1, text.size() - 2);
    std::string content;
    content.reserve(inside.size());
    for (std::size_t i = 0; i < inside.size(); ++i) {
        content += inside[i];
        // Skips the second quote of a pair, so a""b becomes a"b and three quotes in a row become
        // two. A quote without a partner is kept.
        if (inside[i] == '"' && i + 1 < inside.size() && inside[i + 1] == '"') ++i;
    }
    return content;
}

double number_value(std::string_view text) {
    double value = 0.0;
    // Parsing stops at the first character that does not fit, and the rest is ignored: "12x" gives
    // 12. Text that does not start with a number gives 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: the nearest value is infinity or zero. Only a
        // nonzero digit before the point makes it large.
        for (char c : text) {
            if (c == '.') break;
            if (c >= '1' && c <= '9') return std::numeric_limits<double>::infinity();
        }
        return 0.0;
    }
    return error == std::errc{} ? value : 0.0;
}

// The reference points into the tree, so it must not outlive it.
const core::Pair& first_child(const BuildContext& ctx, const core::Pair& pair) {
    if (pair.inner.empty()) ctx.unreachable();
    return pair.inner.front();
}

const core::Pair* find_child(const core::Pair& pair, core::Rule rule) {
    for (const core::Pair& child : pair.inner) {
        if (child.rule == rule) return &child;
    }
    return nullptr;
}

// Skips children of other rules, so an index into the list counts expressions, not children.
// Nested pairs are not searched.
std::vector<Expr> build_expression_list(const BuildContext& ctx, const core::Pair& pair) {
    std::vector<Expr> list;
    for (const core::Pair& child : pair.inner) {
        if (child.rule == core::Rule::expression) list.push_back(build_expression(ctx, child));
    }
    return list;
}

}  // namespace velto::ast
