// ErrorReport (the record of one BASIC runtime error, channels/system_messages.hpp) as the host
// shows it: the plain text of its friendly explanation on standard error, or, for a report
// without one, its JSON record with the keyword's reference help.
#pragma once

#include <optional>
#include <string>

#include "veltocore/channels/system_messages.hpp"

namespace velto::core {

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
