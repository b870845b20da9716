// UTF-8 validation for the parser's input.
#include "veltocore/grammar/utf8.hpp"

namespace velto::core {
namespace {

// Length of the well-formed sequence at `pos`, or 0 when it is ill-formed.
std::size_t valid_sequence_at(std::string_view text, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) return 1;
    std::size_t length;
    std::uint32_t min;
    std::uint32_t cp;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms. They fall through
    // to the final branch, as do stray continuation bytes 0x80 to 0xBF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        min = 0x80;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        min = 0x800;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        min = 0x10000;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // Callers pass pos below text.size(), so the subtraction cannot wrap. It also keeps the loop
    // below from indexing past a sequence cut off at the end.
    if (text.size() - pos < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The payload bits decide what the lead byte cannot: E0 80 80 decodes to 0, below min 0x800,
    // and ED A0 80 decodes to the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::size_t first_invalid_utf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Skip ASCII quickly: it is nearly all of a BASIC source.
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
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
            // Moves on by one byte only, so a valid character right after the damage survives: E2
            // 82 41 gives two replacement characters and then "A".
            ++pos;
        } else {
            out.append(text.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

}  // namespace velto::core
