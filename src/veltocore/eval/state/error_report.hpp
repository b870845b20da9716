// ErrorReport: the record of one BASIC runtime error as it travels to the host over the system
// channel (statement keyword, raw message, friendly Markdown text, hint, file, line, column), and
// how the host shows it: the plain text of its friendly explanation on standard error, or, for a
// report without one, its JSON record with the keyword's reference help.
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

// Appends the record's members, in order, to a JSON object under construction: type, keyword,
// message, friendly_message, file, line, column, hint, documentation; absent ones left out.
void error_json_record(std::string& out, const ErrorReport& report);

// The compact JSON record; none when it cannot be written.
[[nodiscard]] std::optional<std::string> to_json(const ErrorReport& report);

// What print_to_stderr writes, without the final line break: the friendly explanation without
// its Markdown marks, else the JSON record; none when neither can be made.
[[nodiscard]] std::optional<std::string> stderr_text(const ErrorReport& report);

// Called by the host loop when a RuntimeError command arrives.
void print_to_stderr(const ErrorReport& report);

}  // namespace velto::core
