/*
 * Checks entry paths name by name before extraction and escapes control characters for display.
 */
#include "veltocore/files/cart_entry_path.hpp"

#include <cctype>

namespace velto::core {

bool is_safe_cart_entry_path(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    // The explicit length keeps the NUL in the search set; without it the view would end after the
    // backslash.
    if (path.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) return false;
    // Rejects "C:x" but lets "1:x" pass.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        const std::string_view name = path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Doubled and trailing slashes give an empty name, so "a//b" and "a/" fail.
        if (name.empty() || name == "." || name == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::string printable_entry_path(std::string_view path) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        // Unsigned, so bytes from 0x80 up, as in UTF-8 text, pass unchanged; 0x1B becomes "\x1b".
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out.append("\\x").push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace velto::core
