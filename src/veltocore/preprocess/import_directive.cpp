#include "veltocore/preprocess/import_directive.hpp"

#include "veltobase/unicode_case.hpp"
#include "veltoerror/text.hpp"

namespace velto::core {
namespace {

bool starts_with_ascii_nocase(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i]) return false;
    }
    return true;
}

}  // namespace

bool is_import_line(std::string_view trimmed) {
    // Only header lines reach this test, so upper-casing the whole line costs little.
    return unicode::to_upper(trimmed).starts_with("IMPORT ");
}

bool is_header_comment(std::string_view trimmed) {
    if (trimmed.empty() || trimmed.front() == '\'') return true;
    return unicode::to_upper(trimmed).starts_with("REM ");
}

Result<std::string> parse_import_directive(std::string_view trimmed) {
    // Upper-casing can make a line look like a directive ("ımport" with a dotless i), so the word
    // itself is checked byte for byte here.
    if (trimmed.size() < 7 || !starts_with_ascii_nocase(trimmed, "IMPORT"))
        return make_error("Invalid IMPORT syntax: " + std::string(trimmed));
    std::string_view rest = error::trim_white_space(trimmed.substr(6));
    auto quoted_error = [&] {
        return make_error("IMPORT requires a quoted filename: " + std::string(trimmed));
    };
    if (rest.empty() || rest.front() != '"') return quoted_error();
    std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return quoted_error();
    return std::string(rest.substr(1, close - 1));
}

}  // namespace velto::core
