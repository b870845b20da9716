// Line ends of source text as every reader of it counts them: a line feed, a carriage return
// followed by a line feed, and a carriage return alone each end one line. The preprocessor, the
// parser's positions and the source-file checks share these, so a line number means the same
// line everywhere.
#pragma once

#include <cstddef>
#include <string_view>

namespace velto {

// The length of the line end at `i`: 2 for CR LF, 1 for LF or a lone CR, 0 for none.
[[nodiscard]] inline std::size_t line_end_length(std::string_view text, std::size_t i) {
    if (i >= text.size()) return 0;
    if (text[i] == '\n') return 1;
    if (text[i] != '\r') return 0;
    return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
}

// True when a line begins at `i` > 0: the byte before ends a line (the LF of a CR LF does, its
// CR does not).
[[nodiscard]] inline bool begins_line(std::string_view text, std::size_t i) {
    if (i == 0 || i > text.size()) return false;
    const char before = text[i - 1];
    return before == '\n' || (before == '\r' && (i == text.size() || text[i] != '\n'));
}

// The offset where the line holding byte `pos` begins.
[[nodiscard]] inline std::size_t line_start_of(std::string_view text, std::size_t pos) {
    if (pos > text.size()) pos = text.size();
    while (pos > 0 && !begins_line(text, pos)) --pos;
    return pos;
}

// The 1-based number of the line holding byte `pos`.
[[nodiscard]] inline std::size_t line_number_of(std::string_view text, std::size_t pos) {
    if (pos > text.size()) pos = text.size();
    std::size_t line = 1;
    for (std::size_t i = 1; i <= pos; ++i) line += begins_line(text, i) ? 1 : 0;
    return line;
}

}  // namespace velto
