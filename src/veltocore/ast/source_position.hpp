// Where a statement stands in the source: the file (shared with the preprocessor's line map),
// the 1-based line and the 1-based column counted in characters.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "veltocore/ast/fields.hpp"

namespace velto::ast {

struct SourcePosition {
    // Absent until the line map names the file; the text is shared, never copied.
    std::shared_ptr<const std::string> file;
    // Line in `file` after the line-map rewrite, in the parsed text before it; 0 when unknown.
    std::size_t line = 0;
    std::size_t column = 0;
};
VELTO_AST_FIELDS(SourcePosition, file, line, column)

}  // namespace velto::ast
