// File access of the preprocessor: reading a source file as UTF-8 text, asking whether a path
// exists, finding an imported file next to the file that imports it, and keeping imports inside
// the game folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"
#include "veltobase/utf8.hpp"
#include "veltocore/files/sandbox_path.hpp"

namespace velto::core {

// The whole file as text, or "Cannot read '<shown>': <reason>": the system's text ("No such
// file or directory", "Permission denied", "Is a directory"), "Not a regular file" for a FIFO or
// a device (never read), or "not valid UTF-8 at line <n>". `file` is the host path to read,
// `shown` the path as the game names it.
[[nodiscard]] Result<std::string> read_source_file(const std::filesystem::path& file,
                                                   const std::string& shown);
[[nodiscard]] Result<std::string> read_source_file(const std::string& path);

// The same; when the failure is a byte that is not UTF-8, `bad_line` and `bad_column` (from 1,
// in characters) are where it stands, else they are left as they were.
[[nodiscard]] Result<std::string> read_source_file(const std::filesystem::path& file,
                                                   const std::string& shown,
                                                   std::uint64_t& bad_line,
                                                   std::uint64_t& bad_column);

// True when the file system reports metadata for the path (file or directory); false on any error.
[[nodiscard]] bool path_exists(const std::string& path);

// The path under which `name`, imported from the file `importing_path`, is looked for: relative to
// the importing file's folder, with the extension "bas" added when the name has none.
[[nodiscard]] std::string resolve_import_path(const std::string& importing_path,
                                              std::string_view name);

// Where an import candidate lies on the host, when it lies inside the game folder: the candidate
// path, taken relative to the folder (or absolute), may pass through ".." as long as it never
// leaves the folder, and a symbolic link on the way must not lead out of it. Nothing outside is
// looked at beyond the links on the way.
[[nodiscard]] std::optional<std::filesystem::path> import_inside(const SandboxDirectory& game,
                                                                 const std::string& candidate);

// The lines of a source text: LF, CR LF and a lone CR each end one; a line end at the very end
// starts no further line.
[[nodiscard]] std::vector<std::string_view> split_source_lines(std::string_view text);

}  // namespace velto::core
