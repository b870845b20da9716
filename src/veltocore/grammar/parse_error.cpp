// The failed parse: position, line text, rule lists and the six-line display.
#include "veltocore/grammar/parse_error.hpp"

#include <algorithm>

#include "veltobase/line_ends.hpp"
#include "veltobase/utf8.hpp"

namespace velto::core {
namespace {

void sort_unique(std::vector<Rule>& rules) {
    // std::unique drops only neighbouring repeats, so the sort has to come first.
    std::sort(rules.begin(), rules.end());
    rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
}

// Two rules give "a or b", three give "a, b, or c", and an empty list gives an empty string. Order
// and repeats are taken as they come.
std::string enumerate(const std::vector<Rule>& rules) {
    std::string out;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (i > 0) {
            if (rules.size() == 2)
                out += " or ";
            else if (i + 1 == rules.size())
                out += ", or ";
            else
                out += ", ";
        }
        out += rule_name(rules[i]);
    }
    return out;
}

// `from` must not be empty, since an empty pattern is found at every position.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Continues behind the inserted text, so a replacement is never searched again.
        at += to.size();
    }
    return text;
}

}  // namespace

// Neither sorts nor removes repeats; run_parse does both before it calls this.
std::string attempts_message(const std::vector<Rule>& expected,
                             const std::vector<Rule>& unexpected) {
    if (!unexpected.empty() && !expected.empty())
        return "unexpected " + enumerate(unexpected) + "; expected " + enumerate(expected);
    if (!unexpected.empty()) return "unexpected " + enumerate(unexpected);
    if (!expected.empty()) return "expected " + enumerate(expected);
    return "unknown parsing error";
}

ParseError make_parse_error(std::string_view text, std::uint32_t pos, std::vector<Rule> expected,
                            std::vector<Rule> unexpected, std::string message) {
    ParseError error;
    // A position past the end becomes the end, which keeps the substr calls below in range. The
    // cast relies on the text fitting 32-bit offsets, which parse_with_options checks first.
    pos = std::min<std::uint32_t>(pos, static_cast<std::uint32_t>(text.size()));
    error.pos = pos;
    sort_unique(expected);
    sort_unique(unexpected);
    error.expected = std::move(expected);
    error.unexpected = std::move(unexpected);
    error.message = std::move(message);

    // LF, CR LF and a lone CR each end a line; the shown line includes its line end.
    const std::size_t line_start = line_start_of(text, pos);
    error.line = line_number_of(text, line_start);
    error.column = 1 + count_chars(text.substr(line_start, pos - line_start));
    std::size_t line_end = line_start;
    // Steps byte by byte until a line end has been included or the text runs out. For "ab\r\ncd"
    // with pos 1, line_end goes 0, 1, 2, 4 and the line is "ab\r\n".
    while (line_end < text.size()) {
        const std::size_t length = line_end_length(text, line_end);
        line_end += length == 0 ? 1 : length;
        if (length != 0) break;
    }
    std::string line = sanitize_utf8(text.substr(line_start, line_end - line_start));
    // With pos 2 in that example the line is shown as "ab␍␊" and the marker stands under ␍; with
    // pos 1 it is plain "ab". A position at the end of the text counts as not on a break.
    const bool on_break = pos < text.size() && (text[pos] == '\n' || text[pos] == '\r');
    if (on_break) {
        line = replace_all(replace_all(std::move(line), "\r", "\u240D"), "\n", "\u240A");
    } else {
        line.erase(
            std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }),
            line.end());
    }
    error.line_text = std::move(line);
    return error;
}

std::string ParseError::display() const {
    const std::string number = std::to_string(line);
    const std::string spaces(number.size(), ' ');
    std::string underline;
    std::size_t seen = 0;
    // Lays one blank per character before the marker and copies tabs, so both rows advance alike.
    // For column 4 of "\tabc" the underline is a tab and two spaces, with the caret under c.
    // `seen` stops at column - 1 at the latest, so the padding length after the loop cannot wrap
    // while column is at least 1.
    for (std::size_t i = 0; i < line_text.size() && seen + 1 < column; ++i) {
        const auto c = static_cast<unsigned char>(line_text[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte of the same character
        underline += c == '\t' ? '\t' : ' ';
        ++seen;
    }
    // A column beyond the shown text (a removed CR before it) still gets its marker column.
    underline.append(column - 1 - seen, ' ');
    return spaces + "--> " + number + ":" + std::to_string(column) + "\n" +  //
           spaces + " |\n" +                                                 //
           number + " | " + line_text + "\n" +                               //
           spaces + " | " + underline + "^---\n" +                           //
           spaces + " |\n" +                                                 //
           spaces + " = " + message;
}

}  // namespace velto::core
