/*
 * Builds the quoted form in one pass over the bytes: append_quoted writes onto the end of the
 * caller's string, and quoted_text runs it on an empty one.
 */
#include "veltobase/quoted_text.hpp"

#include <cstdio>

namespace velto {

void append_quoted(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    for (const char c : text) {
        // Where char is signed, the UTF-8 byte 0xC3 would be negative, pass the < 0x20 test and be
        // escaped.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u{%x}", byte);
                    out += escape;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

std::string quoted_text(std::string_view text) {
    std::string out;
    append_quoted(out, text);
    return out;
}

}  // namespace velto
