// Full Unicode case mapping of UTF-8 text (one character can map to several: "ß" -> "SS"),
// locale-independent. ASCII-only text takes a fast path without ICU.
#pragma once

#include <string>
#include <string_view>

namespace velto::unicode {

[[nodiscard]] std::string to_upper(std::string_view utf8);
[[nodiscard]] std::string to_lower(std::string_view utf8);

// True when every byte is below 0x80.
[[nodiscard]] bool is_ascii(std::string_view text);

}  // namespace velto::unicode
