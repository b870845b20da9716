// How the host shows a BASIC runtime error on the terminal: the friendly explanation without its
// Markdown marks, or, for a report that has none, its JSON record on one line.
#pragma once

#include <optional>
#include <string>

#include "veltocore/channels/system_messages.hpp"

namespace velto::core {

// The text printed for a report (without the final line break); none when there is nothing to
// print.
[[nodiscard]] std::optional<std::string> error_report_text(const ErrorReport& report);

// Prints error_report_text and a line break on standard error. Never fails.
void print_error_report(const ErrorReport& report);

}  // namespace velto::core
