// Which cart entry paths may be written into an extraction folder, and how they are shown.
#pragma once

#include <string>
#include <string_view>

namespace velto::core {

// True for a relative path of "/"-separated names, none of them empty, "." or "..", without
// backslashes, NUL or a drive prefix: such a path stays inside any folder it is joined to.
// Everything else is skipped at extraction: it could leave the folder on some system.
[[nodiscard]] bool is_safe_cart_entry_path(std::string_view path);

// The path for a log line: control characters as "\xNN", so a hostile name cannot rewrite the
// terminal.
[[nodiscard]] std::string printable_entry_path(std::string_view path);

}  // namespace velto::core
