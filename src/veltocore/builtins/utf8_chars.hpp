// Character stepping over UTF-8 text for the builtins that count characters (LEFT$, MID$, ASC,
// MATCH ...). Text is expected to be UTF-8; a stray byte counts as one character of its own, so
// no input can make these loop or read past the end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velto::core {

inline bool is_utf8_continuation(char c) noexcept {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Offset just after the character that starts at `pos` (pos < text.size()).
inline std::size_t next_char_boundary(std::string_view text, std::size_t pos) noexcept {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::size_t end = pos + 1;
    while (end < text.size() && end < pos + length && is_utf8_continuation(text[end])) ++end;
    return end;
}

// True when the 8 bytes at `pos` are all ASCII, so they are 8 characters of one byte each.
inline bool ascii_word_at(std::string_view text, std::size_t pos) noexcept {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, sizeof word);
    return (word & 0x8080808080808080u) == 0;
}

// Offset after skipping `count` characters from the start (the text's size when it has fewer).
// Runs of ASCII are stepped over eight bytes at a time.
inline std::size_t skip_chars(std::string_view text, std::size_t count) noexcept {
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
inline std::size_t skip_chars(std::string_view text, std::size_t count, bool ascii) noexcept {
    return ascii ? std::min(count, text.size()) : skip_chars(text, count);
}

inline std::size_t count_chars(std::string_view text) noexcept {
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

// The scalar value of the character at `pos`; a malformed sequence reads as U+FFFD.
char32_t decode_char(std::string_view text, std::size_t pos) noexcept;

// U+0000 to U+10FFFF without the surrogates.
inline bool is_scalar_value(std::uint32_t code) noexcept {
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t code);

}  // namespace velto::core
