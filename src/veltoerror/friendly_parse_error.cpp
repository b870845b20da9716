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
// The parser's place, and where the file the user wrote has it (none beyond the line map).
struct Placed {
    ErrorPosition pos;
    std::optional<SourceLine> source;
    bool unknown_line = false;  // the map holds the line but does not know where it came from
    std::optional<std::string_view> expected;
};

Placed read_display(const std::vector<std::string_view>& lines, const LineLookup& line_map) {
    Placed out;
    for (std::string_view raw : lines) {
        const std::string_view line = trim_white_space(raw);
        if (auto rest = detail::after_prefix(line, "--> ")) {
            // "L:C": more colons may follow; only the first two parts count.
            auto parts = detail::split_first(*rest, ":");
            if (!parts) continue;
            out.pos.line = parse_line_number(parts->before);
            out.pos.column = parts->after.substr(0, parts->after.find(':'));
        } else if (auto rest = detail::after_prefix(line, "= expected ")) {
            out.expected = *rest;
        }
    }
    if (out.pos.line && *out.pos.line != 0 && line_map) {
        out.source = line_map(*out.pos.line);
        if (out.source && out.source->line == 0) {
            out.source.reset();
            out.unknown_line = true;
        }
    }
    return out;
}

std::string location_line(std::optional<std::string_view> file, std::uint64_t line,
                          std::string_view column) {
    std::string out = "**Location:** ";
    if (file) out += detail::code(*file) + " ";
    return out + "line " + std::to_string(line) + ", column " + std::string(column);
}

std::optional<std::string> location(const Placed& placed) {
    const ErrorPosition& pos = placed.pos;
    if (!pos.line || *pos.line == 0 || pos.column.empty() || placed.unknown_line)
        return std::nullopt;
    if (placed.source)
        return location_line(std::string_view(placed.source->file), placed.source->line,
                             pos.column);
    return location_line(std::nullopt, *pos.line, pos.column);
}

// The display's lines with the combined text's line number replaced by the source file's, in
// the "--> L:C" line and the numbered line, and the gutter widened or narrowed to match.
std::vector<std::string> renumbered(const std::vector<std::string_view>& lines,
                                    const Placed& placed) {
    std::vector<std::string> out(lines.begin(), lines.end());
    if (!placed.pos.line || !placed.source) return out;
    const std::string from = std::to_string(*placed.pos.line);
    const std::string to = std::to_string(placed.source->line);
    const std::string old_gutter(from.size(), ' ');
    const std::string new_gutter(to.size(), ' ');
    for (std::string& line : out) {
        if (line.starts_with(old_gutter + "--> " + from + ":")) {
            line = new_gutter + "--> " + to + line.substr(old_gutter.size() + 4 + from.size());
        } else if (line.starts_with(from + " |")) {
            line = to + line.substr(from.size());
        } else if (line.starts_with(old_gutter + " |") || line.starts_with(old_gutter + " =")) {
            line = new_gutter + line.substr(old_gutter.size());
        }
    }
    return out;
}

// The layout every parse error shares: heading, location, explanation, tip, and the display.
std::string explanation_text(const std::optional<std::string>& where, std::string_view explanation,
                             std::string_view tip, const std::vector<std::string>& display) {
    std::string out = "## Velto-tan here!\n\n";
    if (where) out += *where + "\n\n";
    out += explanation;
    out += "\n\n---\n\n**Velto-tan's Tip:** ";
    out += tip;
    out += "\n\nPress **F1** for help\n\n<details>\n<summary>Details</summary>\n\n```\n";
    for (const std::string& line : display) {
        out += line;
        out += '\n';
    }
    out += "```\n\n</details>\n";
    return out;
}

}  // namespace

std::string friendly_parse_error(std::string_view error_text, const LineLookup& line_map) {
    const auto lines = split_lines(error_text);
    const Placed placed = read_display(lines, line_map);
    const ExplanationRow& row = explanation_for(placed.expected);
    return explanation_text(location(placed), row.explanation, row.tip, renumbered(lines, placed));
}

std::string friendly_unclosed_block(std::string_view error_text, const LineLookup& line_map,
                                    const UnclosedBlock& block) {
    const auto lines = split_lines(error_text);
    const Placed placed = read_display(lines, line_map);
    std::optional<std::string_view> file;
    if (block.file) file = *block.file;
    const std::string column = std::to_string(block.column);
    return explanation_text(
        location_line(file, block.line, column),
        "This `" + block.opener + "` block, opened on line " + std::to_string(block.line) +
            ", is never closed: the file ends before its `" + block.closer + "`.",
        "Every `" + block.opener + "` needs its `" + block.closer +
            "` after the block's last statement.",
        renumbered(lines, placed));
}

}  // namespace velto::error
