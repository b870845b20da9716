/*
 * Converts single characters between UTF-8 bytes and scalar values. Decoding takes a character's
 * end from next_char_boundary, so it agrees with the stepping functions on where the next one
 * starts.
 */
#include "veltocore/builtins/utf8_chars.hpp"

#include <cstdint>

namespace velto::core {

char32_t decode_char(std::string_view text, std::size_t pos) noexcept {
    const std::size_t end = next_char_boundary(text, pos);
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = end - pos;
    if (length == 1) return lead < 0x80 ? lead : 0xFFFD;
    // 0xC0 and 0xC1 could begin only overlong forms, and leads above 0xF4 only values past
    // U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return 0xFFFD;
    const std::size_t expected = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length != expected) return 0xFFFD;
    // The shifted mask keeps the lead byte's value bits: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = pos + 1; i < end; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    // Overlong forms and surrogates are malformed too.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || !is_scalar_value(code)) return 0xFFFD;
    return code;
}

// Surrogates and too large values are not refused here, so callers must test first.
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace velto::core
