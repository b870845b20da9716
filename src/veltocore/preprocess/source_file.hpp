// File access of the preprocessor: reading a source file as UTF-8 text, asking whether a path
// exists, and finding an imported file next to the file that imports it.
#pragma once

#include "veltobase/utf8.hpp"

#include <string>
#include <string_view>

#include "veltobase/result.hpp"

namespace velto::core {

// The whole file as text, or "Cannot read '<path>': <reason>" (also for text that is not UTF-8).
[[nodiscard]] Result<std::string> read_source_file(const std::string& path);

// True when the file system reports metadata for the path (file or directory); false on any error.
[[nodiscard]] bool path_exists(const std::string& path);

// The path under which `name`, imported from the file `importing_path`, is looked for: relative to
// the importing file's folder, with the extension "bas" added when the name has none.
[[nodiscard]] std::string resolve_import_path(const std::string& importing_path,
                                              std::string_view name);

}  // namespace velto::core
