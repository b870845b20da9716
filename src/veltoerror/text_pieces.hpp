// Small pieces the translators build their texts from (internal to veltoerror).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::error::detail {

// The text in backticks.
inline std::string code(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '`';
    out += text;
    out += '`';
    return out;
}

inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The text after `prefix`, when the text starts with it.
inline std::optional<std::string_view> after_prefix(std::string_view text,
                                                    std::string_view prefix) {
    if (!text.starts_with(prefix)) return std::nullopt;
    return text.substr(prefix.size());
}

// The two sides of the first `separator` in the text.
struct Split {
    std::string_view before, after;
};
inline std::optional<Split> split_first(std::string_view text, std::string_view separator) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    return Split{text.substr(0, at), text.substr(at + separator.size())};
}

// The text between `prefix` and `suffix`, when the text starts with one and ends with the other
// without the two overlapping.
inline std::optional<std::string_view> between(std::string_view text, std::string_view prefix,
                                               std::string_view suffix) {
    auto rest = after_prefix(text, prefix);
    if (!rest || !rest->ends_with(suffix)) return std::nullopt;
    return rest->substr(0, rest->size() - suffix.size());
}

}  // namespace velto::error::detail
