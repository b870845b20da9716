/*
 * Walks UTF-8 text one code point at a time, so that white space and control characters of several
 * bytes are recognised whole. Both public functions step by the length `decode_at` returns, which
 * is at least 1, so malformed text cannot stall them. Trimming also walks backwards, where
 * `start_before` finds each start.
 */
#include "veltopackager/text_util.hpp"

#include <cstdint>
#include <optional>

namespace velto::packager {
namespace {

bool is_white(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The code point that starts at `at` and its length in bytes; a malformed byte counts as one
// byte that is no white space and no control character.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
    // Keeps the lead byte's payload bits: C2 A0 has length 2, so the mask is 0x1F and leaves 2,
    // and the next byte makes (2 << 6) | 0x20 = 0xA0, the no-break space.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length};
}

// Start of the code point that ends just before `end`.
std::size_t start_before(std::string_view text, std::size_t end) {
    // Steps back over at most three continuation bytes, then decodes forwards to confirm that the
    // code point ends exactly at `end`. E3 80 80 gives its first byte; a stray 80 after "a" fails
    // the check and stands alone. `end` must be at least 1.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return decode_at(text, start).second == end - start ? start : end - 1;
}

}  // namespace

std::string_view trim_white(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto [c, length] = decode_at(text, begin);
        if (!is_white(c)) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = start_before(text, end);
        if (!is_white(decode_at(text, start).first)) break;
        end = start;
    }
    // The view points into the caller's text and lives no longer than it; text that is all white
    // space gives an empty one.
    return text.substr(begin, end - begin);
}

bool has_control_character(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        auto [c, length] = decode_at(text, at);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
        at += length;
    }
    return false;
}

}  // namespace velto::packager
