// The one quoting function of the project: a text in double quotes, so that spaces, quotes and
// control characters in it cannot be mistaken for the message around it. Error lines quote paths
// with it, and the diagnostic forms of values and of channel records quote their texts.
#pragma once

#include <string>
#include <string_view>

namespace velto {

// Appends the text in double quotes, with a backslash before every backslash and double quote
// inside, "\t", "\r", "\n" and "\0" for those characters and "\u{hex}" for the other control
// characters (below U+0020, and U+007F). Every other byte is kept as it is.
void append_quoted(std::string& out, std::string_view text);

[[nodiscard]] std::string quoted_text(std::string_view text);

}  // namespace velto
