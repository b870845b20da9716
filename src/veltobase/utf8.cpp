/*
 * Checks, repairs, decodes and encodes UTF-8. Validation, replacement and decoding rest on
 * valid_sequence_at, which turns the bytes at an offset into a length and a code point. Length 0
 * means ill-formed, and the loops must handle it before stepping, or they would never advance.
 * append_utf8 goes the other way and does not check its argument.
 */
#include "veltobase/utf8.hpp"

namespace velto {
namespace {

// The smallest code point of each sequence length; a smaller one is an overlong form.
constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};

// Length of the well-formed sequence at `pos`, or 0 when it is ill-formed; its code point in
// `code`.
[[gnu::always_inline]] inline std::size_t valid_sequence_at(std::string_view text, std::size_t pos,
                                                            std::uint32_t& code) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    code = lead;
    if (lead < 0x80) return 1;
    // 80 to BF are continuation bytes, C0 and C1 could only begin overlong forms, and F5 upward
    // would exceed U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return 0;
    const std::uint32_t length = utf8_sequence_length(lead);
    // A cut sequence must be rejected before the loop below reads its continuation bytes.
    if (text.size() - pos < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if (!is_utf8_continuation(text[pos + i])) return 0;
    code = decode_utf8_sequence(text, pos, length);
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below 0x800, and ED A0
    // 80 to the surrogate U+D800.
    if (code < kSmallest[length] || !is_scalar_value(code)) return 0;
    return length;
}

std::size_t valid_sequence_at(std::string_view text, std::size_t pos) {
    std::uint32_t code;
    return valid_sequence_at(text, pos, code);
}

}  // namespace

std::size_t first_invalid_utf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Most game files and sources are ASCII: skip eight such bytes at a time.
        if (pos + 8 <= text.size() && ascii_word_at(text, pos)) {
            pos += 8;
            continue;
        }
        const std::size_t length = valid_sequence_at(text, pos);
        if (length == 0) return pos;
        pos += length;
    }
    return std::string_view::npos;
}

std::string sanitize_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = valid_sequence_at(text, pos);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Stepping one byte keeps a valid character that follows a bad lead; a cut E2 82
            // therefore gives two replacement characters.
            ++pos;
        } else {
            out.append(text.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

char32_t decode_char(std::string_view text, std::size_t pos) noexcept {
    std::uint32_t code;
    // The length decides, since code may already hold a rejected value such as a surrogate.
    return valid_sequence_at(text, pos, code) == 0 ? 0xFFFD : code;
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29.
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

}  // namespace velto
