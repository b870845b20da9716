// The line tests of the preprocessor: IMPORT directives and header comments, each given a line
// trimmed of Unicode white space.
#pragma once

#include <string>
#include <string_view>

#include "veltobase/result.hpp"

namespace velto::core {

// The trimmed line, upper-cased, begins with "IMPORT " (a tab or quote after the word does not
// count).
[[nodiscard]] bool is_import_line(std::string_view trimmed);

// Blank, an apostrophe comment, or "REM " followed by text.
[[nodiscard]] bool is_header_comment(std::string_view trimmed);

// The file name between the quotes of a trimmed directive line.
[[nodiscard]] Result<std::string> parse_import_directive(std::string_view trimmed);

}  // namespace velto::core
