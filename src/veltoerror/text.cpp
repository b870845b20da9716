/*
 * Trims and splits UTF-8 text and removes marks from it. Trimming and splitting at white space
 * decode one code point at a time and ask is_white_space about it, while the line splitter and
 * remove_every search for bytes directly. Apart from remove_every, which returns a new string, the
 * text functions return views into the caller's buffer, which must outlive them.
 */
#include "veltoerror/text.hpp"

namespace velto::error {

bool is_white_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // Covers the run of typographic spaces in one range; U+200B, the zero width space,
            // lies just outside it and counts as text.
            return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {

// Decodes the code point that starts at text[pos] and sets `length` to its byte count. A byte
// that starts no well-formed sequence decodes as U+FFFD of length 1, which is not white space.
char32_t decode_at(std::string_view text, std::size_t pos, std::size_t& length) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    length = 1;
    if (b0 < 0x80) return b0;
    // The leading bits give the sequence length: 110 means 2 bytes, 1110 means 3 and 11110 means
    // 4. A continuation byte gives 0.
    std::size_t n = (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    // The length check must come before the loop, which would otherwise read past the end of a
    // text cut off inside a character.
    if (n == 0 || pos + n > text.size()) return 0xFFFD;
    // Keeps the payload bits of the lead byte, 0x0F for n = 3. E3 80 80 starts with 3, and two
    // shifts by 6 make it 0x3000.
    char32_t c = b0 & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (b & 0x3F);
    }
    // Set only after every byte has passed, so on failure callers advance by one byte and try
    // again from the next.
    length = n;
    return c;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!is_white_space(decode_at(text, begin, length))) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last code point (at most three continuation bytes).
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        std::size_t length = 0;
        const char32_t c = decode_at(text, start, length);
        // The decoded character must reach exactly to `end`. For "x", a space and a stray 0x80,
        // the step back lands on the space, whose length of 1 falls short, so trimming stops and
        // the stray byte is kept.
        if (start + length != end || !is_white_space(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::pair<std::string_view, std::string_view> split_at_white_space(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 0;
        if (is_white_space(decode_at(text, pos, length)))
            return {text.substr(0, pos), text.substr(pos + length)};
        pos += length;
    }
    return {text, std::string_view()};
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(pos));  // a last line without terminator keeps a "\r"
            break;
        }
        std::string_view line = text.substr(pos, end - pos);
        // Only one "\r" is dropped, so "a\r\r\n" gives "a\r".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

std::string remove_every(std::string_view text, std::string_view part) {
    // An empty part is found at every position without moving `pos` forward, so the loop below
    // would never end.
    if (part.empty()) return std::string(text);
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t pos = 0;;) {
        const std::size_t at = text.find(part, pos);
        kept.append(
            text.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos));
        if (at == std::string_view::npos) break;
        pos = at + part.size();
    }
    return kept;
}

}  // namespace velto::error
