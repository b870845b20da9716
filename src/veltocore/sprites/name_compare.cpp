/*
 * Compares names regardless of letter case, either folding ASCII letters on both sides or
 * upper-casing the first text alone.
 */
#include "veltocore/sprites/name_compare.hpp"

#include "veltobase/unicode_case.hpp"

namespace velto::core {
namespace {

char ascii_lower(char c) {
    // Bytes outside A to Z pass unchanged, so non-ASCII characters must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

}  // namespace

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool upper_equals(std::string_view text, std::string_view upper) {
    // This comes before the length check because upper-casing can change the byte count of UTF-8
    // text.
    if (!unicode::is_ascii(text)) return unicode::to_upper(text) == upper;
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (ascii_upper(text[i]) != upper[i]) return false;
    return true;
}

}  // namespace velto::core
