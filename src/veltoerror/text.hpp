// Text helpers that the friendly texts and the preprocessor share: Unicode trimming and splitting
// into lines.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::error {

// Whether the character has the Unicode White_Space property.
[[nodiscard]] bool is_white_space(char32_t c);

// Removes leading and trailing Unicode white space (the White_Space property) from UTF-8 text.
// Bytes that are not well-formed UTF-8 count as text.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// Splits at the first Unicode white-space character: the text before it and the text after it
// (the character itself belongs to neither); the whole text and an empty rest without one.
[[nodiscard]] std::pair<std::string_view, std::string_view> split_at_white_space(
    std::string_view text);

// The lines of a text: a line ends at "\n" or "\r\n" (the terminator is not part of it); a last
// piece without a terminator is a line, a final terminator starts none, an empty text has none.
[[nodiscard]] std::vector<std::string_view> split_lines(std::string_view text);

// The text with every occurrence of `part` removed, in one pass from the left (what the removal
// joins together is kept: removing "ab" from "aabb" gives "ab").
[[nodiscard]] std::string remove_every(std::string_view text, std::string_view part);

}  // namespace velto::error
