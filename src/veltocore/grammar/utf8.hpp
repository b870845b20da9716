// UTF-8 helpers of the parser: where a text stops being well-formed (the check itself is
// velto::is_valid_utf8), showing such text in messages, and decoding valid text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velto::core {

// Offset of the first byte that does not start a well-formed UTF-8 sequence (overlong forms,
// surrogates and code points above U+10FFFF included), or npos for valid text.
std::size_t first_invalid_utf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD, for showing it in messages.
std::string sanitize_utf8(std::string_view text);

// Length of the sequence that begins with `lead`, for valid text.
inline std::uint32_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Decodes the code point at `pos` of valid text and stores its byte length.
inline std::uint32_t decode_utf8_at(std::string_view text, std::size_t pos, std::uint32_t& length) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    length = utf8_sequence_length(lead);
    if (length == 1) return lead;
    std::uint32_t cp = lead & (0x7F >> length);
    for (std::uint32_t i = 1; i < length; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    return cp;
}

// Number of characters in valid text.
inline std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace velto::core
