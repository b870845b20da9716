// UTF-8, the one module of the project: well-formedness (every text the player reads as source
// or game text must pass it), showing ill-formed text in messages, stepping over characters and
// decoding and encoding them. The grammar, the builtins and the values all use it.
//
// Stepping and counting take any bytes: a stray byte counts as one character of its own, so no
// input can make them loop or read past the end. Runs of ASCII are stepped over eight bytes at a
// time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velto {

// ---- well-formedness

// Offset of the first byte that does not start a well-formed UTF-8 sequence (overlong forms,
// surrogates, code points above U+10FFFF and cut sequences), or npos for valid text.
[[nodiscard]] std::size_t first_invalid_utf8(std::string_view text);

[[nodiscard]] inline bool is_valid_utf8(std::string_view text) {
    return first_invalid_utf8(text) == std::string_view::npos;
}

// The text with every ill-formed sequence replaced by U+FFFD, for showing it in messages.
[[nodiscard]] std::string sanitize_utf8(std::string_view text);

// U+0000 to U+10FFFF without the surrogates.
[[nodiscard]] inline bool is_scalar_value(std::uint32_t code) noexcept {
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// ---- stepping

[[nodiscard]] inline bool is_utf8_continuation(char c) noexcept {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Length of the sequence that `lead` begins: 1 for ASCII and for a stray continuation byte.
[[nodiscard]] inline std::uint32_t utf8_sequence_length(unsigned char lead) noexcept {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Offset just after the character that starts at `pos` (pos < text.size()).
[[nodiscard]] inline std::size_t next_char_boundary(std::string_view text,
                                                    std::size_t pos) noexcept {
    const std::size_t length = utf8_sequence_length(static_cast<unsigned char>(text[pos]));
    std::size_t end = pos + 1;
    while (end < text.size() && end < pos + length && is_utf8_continuation(text[end])) ++end;
    return end;
}

// True when the 8 bytes at `pos` are all ASCII, so they are 8 characters of one byte each.
[[nodiscard]] inline bool ascii_word_at(std::string_view text, std::size_t pos) noexcept {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, sizeof word);
    return (word & 0x8080808080808080u) == 0;
}

// Offset after skipping `count` characters from the start (the text's size when it has fewer).
[[nodiscard]] inline std::size_t skip_chars(std::string_view text, std::size_t count) noexcept {
    std::size_t pos = 0;
    while (count > 0 && pos < text.size()) {
        if (count >= 8 && pos + 8 <= text.size() && ascii_word_at(text, pos)) {
            pos += 8;
            count -= 8;
            continue;
        }
        pos = next_char_boundary(text, pos);
        --count;
    }
    return pos;
}

// The same for a text known to be ASCII (or not).
[[nodiscard]] inline std::size_t skip_chars(std::string_view text, std::size_t count,
                                            bool ascii) noexcept {
    return ascii ? std::min(count, text.size()) : skip_chars(text, count);
}

// The number of characters.
[[nodiscard]] inline std::size_t count_chars(std::string_view text) noexcept {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (pos + 8 <= text.size() && ascii_word_at(text, pos)) {
            pos += 8;
            count += 8;
            continue;
        }
        pos = next_char_boundary(text, pos);
        ++count;
    }
    return count;
}

// ---- decoding and encoding

// The code point of the `length` bytes at `pos`, which form one whole sequence; not checked.
[[nodiscard]] inline std::uint32_t decode_utf8_sequence(std::string_view text, std::size_t pos,
                                                        std::uint32_t length) noexcept {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (length == 1) return lead;
    std::uint32_t cp = lead & (0x7F >> length);
    for (std::uint32_t i = 1; i < length; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    return cp;
}

// Decodes the code point at `pos` of valid text and stores its byte length.
[[nodiscard]] inline std::uint32_t decode_utf8_at(std::string_view text, std::size_t pos,
                                                  std::uint32_t& length) noexcept {
    length = utf8_sequence_length(static_cast<unsigned char>(text[pos]));
    return decode_utf8_sequence(text, pos, length);
}

// The scalar value of the character at `pos` of any text; a malformed sequence reads as U+FFFD.
[[nodiscard]] char32_t decode_char(std::string_view text, std::size_t pos) noexcept;

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t code);

}  // namespace velto
