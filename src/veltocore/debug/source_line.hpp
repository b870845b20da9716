// The text of a statement's source line, read afresh from its file at every stop.
#pragma once

#include <optional>
#include <string>

#include "veltocore/ast/source_position.hpp"

namespace velto::core {

// Line `position.line` (from 1) of the statement's own file, read whole from the file system by
// the name it carries; a carriage return before a line feed is dropped. None without a file,
// when the file cannot be read or is not valid UTF-8, for line 0 and past the last line.
[[nodiscard]] std::optional<std::string> read_source_line(const ast::SourcePosition& position);

}  // namespace velto::core
