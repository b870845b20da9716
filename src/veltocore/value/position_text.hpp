// The text of a source position, as the statement trace and the debugger console print it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::core {

// "file:line,column" with a file, "line L, column C" without one.
[[nodiscard]] inline std::string source_position_text(const std::string* file, std::uint64_t line,
                                                      std::uint64_t column) {
    if (file) return *file + ":" + std::to_string(line) + "," + std::to_string(column);
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace velto::core
