// Parse errors in the mascot's words, keyed on the rule names the parser expected.
#include <array>
#include <charconv>

#include "veltoerror/friendly_texts.hpp"
#include "veltoerror/text.hpp"
#include "veltoerror/text_pieces.hpp"

namespace velto::error {

using detail::contains;

namespace {

struct ExplanationRow {
    std::array<std::string_view, 3> any_of;  // the expected text contains one of these
    std::string_view unless;                 // ... and not this (empty: no such test)
    std::string_view explanation;
    std::string_view tip;
};

// First match wins. Several rows name rules or literals the parser never lists; they are kept so
// the table stays the one the texts were written for.
const std::array<ExplanationRow, 11> kExplanations{{
    {{"string_content", "double_quote"},
     "",
     "Looks like a string isn't closed — missing a quote mark (`\"`)?",
     "Strings need a `\"` at both the start and end.\n\nExample: `PRINT \"Hello, World!\"`"},
    {{"EOI"},
     "",
     "There's something unexpected at the end of this line.",
     "Check for extra characters or missing line breaks."},
    {{"expression"},
     "statement",
     "I was expecting a value or expression here.",
     "This could be a number, string, variable, or calculation."},
    {{"ident"},
     "",
     "I need a name (variable, function, etc.) here.",
     "Names must start with a letter and can contain letters, numbers, and underscores."},
    {{"number", "integer", "float_number"},
     "",
     "I was expecting a number here.",
     "Try a whole number like `42` or a decimal like `3.14`."},
    {{"statement"},
     "",
     "I don't recognize this as a valid statement.",
     "Check the spelling and make sure you're using a supported command."},
    {{"THEN"},
     "",
     "I need a `THEN` after your `IF` condition!",
     "`IF` statements need `THEN`: `IF condition THEN`"},
    {{"NEXT", "WEND", "END"},
     "",
     "Looks like a block isn't closed properly.",
     "Make sure every `IF` has `END IF`, every `FOR` has `NEXT`, and every `WHILE` has `WEND`."},
    {{"comma", ","},
     "",
     "I was expecting a comma here to separate values.",
     "Check that your arguments are separated by commas."},
    {{"right_paren", ")"},
     "",
     "Looks like there's a missing closing parenthesis.",
     "Every `(` needs a matching `)` somewhere."},
    {{"left_paren", "("},
     "",
     "I was expecting an opening parenthesis here.",
     "Function calls need parentheses: `FUNCTION(args)`"},
}};

constexpr ExplanationRow kConfused{{},
                                   "",
                                   "I got confused by the syntax here.",
                                   "Double-check the spelling and structure of this line."};

const ExplanationRow& explanation_for(const std::optional<std::string_view>& expected) {
    if (!expected) return kConfused;
    for (const auto& row : kExplanations) {
        bool hit = false;
        for (auto needle : row.any_of)
            hit = hit || (!needle.empty() && contains(*expected, needle));
        if (hit && (row.unless.empty() || !contains(*expected, row.unless))) return row;
    }
    return kConfused;
}

// Decimal digits with an optional leading "+", within 64 bits.
std::optional<std::uint64_t> parse_line_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct ErrorPosition {
    std::optional<std::uint64_t> line;
    std::string_view column;
};

std::optional<std::string> location(const ErrorPosition& pos, const LineLookup& line_map) {
    if (!pos.line || *pos.line == 0 || pos.column.empty()) return std::nullopt;
    const std::string column(pos.column);
    if (line_map) {
        if (auto source = line_map(*pos.line)) {
            if (source->line == 0) return std::nullopt;
            return "**Location:** " + detail::code(source->file) + " line " +
                   std::to_string(source->line) + ", column " + column;
        }
    }
    return "**Location:** line " + std::to_string(*pos.line) + ", column " + column;
}

}  // namespace

std::string friendly_parse_error(std::string_view error_text, const LineLookup& line_map) {
    const auto lines = split_lines(error_text);
    ErrorPosition pos;
    std::optional<std::string_view> expected;
    for (std::string_view raw : lines) {
        const std::string_view line = trim_white_space(raw);
        if (auto rest = detail::after_prefix(line, "--> ")) {
            // "L:C": more colons may follow; only the first two parts count.
            auto parts = detail::split_first(*rest, ":");
            if (!parts) continue;
            pos.line = parse_line_number(parts->before);
            pos.column = parts->after.substr(0, parts->after.find(':'));
        } else if (auto rest = detail::after_prefix(line, "= expected ")) {
            expected = *rest;
        }
    }

    const ExplanationRow& row = explanation_for(expected);
    std::string out = "## Velto-tan here!\n\n";
    if (auto where = location(pos, line_map)) out += *where + "\n\n";
    out += row.explanation;
    out += "\n\n---\n\n**Velto-tan's Tip:** ";
    out += row.tip;
    out += "\n\nPress **F1** for help\n\n<details>\n<summary>Details</summary>\n\n```\n";
    for (std::string_view raw : lines) {
        out += raw;
        out += '\n';
    }
    out += "```\n\n</details>\n";
    return out;
}

}  // namespace velto::error
