// ErrorReport: the record of one BASIC runtime error as it travels to the host over the system
// channel (statement keyword, raw message, friendly Markdown text, hint, file, line, column).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velto::core {

struct ErrorReport {
    std::optional<std::string> keyword;  // absent when the reporter gave an empty keyword
    std::string message;
    std::optional<std::string> friendly_message;
    std::optional<std::string> file;
    std::optional<std::string> hint;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

}  // namespace velto::core
