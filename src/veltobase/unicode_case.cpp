/*
 * Maps case on one of two paths chosen by is_ascii: byte arithmetic on a copy of the input, or a
 * round trip through ICU's UTF-16 strings.
 */
#include "veltobase/unicode_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velto::unicode {

bool is_ascii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

std::string to_upper(std::string_view utf8) {
    std::string out(utf8);
    if (is_ascii(utf8)) {
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    // toUTF8String appends, so without the clear the result would follow the original text.
    out.clear();
    icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string to_lower(std::string_view utf8) {
    std::string out(utf8);
    if (is_ascii(utf8)) {
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    out.clear();
    // The length can change, so this is not done in place: "İ" (2 bytes) becomes "i" and a
    // combining dot (3 bytes).
    icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

}  // namespace velto::unicode
