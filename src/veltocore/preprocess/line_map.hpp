// The line map of the preprocessor: for every line of the combined text, the source file it came
// from and its line in that file. The program-tree builder, runtime errors, the debugger and
// `--validate` use it to name the real place of a line.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velto::core {

struct LineMapEntry {
    // The path the preprocessor read the file under. Every entry of one inclusion of a file shares
    // this text, and statements that the map rewrites share it too.
    std::shared_ptr<const std::string> file;
    // 1-based line within that file.
    std::size_t line = 0;
};

// Entry k (from 0) describes line k + 1 of the combined text; one entry per line.
using LineMap = std::vector<LineMapEntry>;

// Where line `line` (from 1) of the combined text came from. The line just past the end, where
// a parse that ran out of text stands, is the line after the last one in the same file. None for
// other lines and for an empty map.
[[nodiscard]] inline std::optional<LineMapEntry> mapped_line(const LineMap& map, std::size_t line) {
    if (line >= 1 && line <= map.size()) return map[line - 1];
    if (line == map.size() + 1 && !map.empty())
        return LineMapEntry{map.back().file, map.back().line + 1};
    return std::nullopt;
}

}  // namespace velto::core
