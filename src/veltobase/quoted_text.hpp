// Paths in the game start's "Error: " lines are shown quoted, so that spaces, quotes and control
// characters in a name cannot be mistaken for the message around it.
#pragma once

#include <string>
#include <string_view>

namespace velto::core {

// The text in double quotes, with a backslash before every backslash and double quote inside,
// "\t", "\r", "\n" and "\0" for those characters and "\u{hex}" for other control characters.
[[nodiscard]] std::string quoted_path(std::string_view text);

}  // namespace velto::core
