// The two ways the sprite world compares names besides exactly: ASCII letters folded
// (BOUNDARY DELETE, solid-with tags, touching filters) and full Unicode upper-casing
// (HASBEHAVIOR, FREE IMAGE).
#pragma once

#include <string_view>

namespace velto::core {

[[nodiscard]] bool ascii_iequals(std::string_view a, std::string_view b);

// True when `text` upper-cased equals `upper` (already upper-cased); ASCII text is compared
// without building its upper-case copy.
[[nodiscard]] bool upper_equals(std::string_view text, std::string_view upper);

}  // namespace velto::core
