// The command-line tools a macOS host signs bundles and mounts disk images with (codesign,
// hdiutil): found on the search path, run with an argument list and never through a shell, since
// signing identities hold blanks and parentheses.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::packager {

// The first executable regular file of that name in the folders of `search_path` (a PATH value,
// folders separated by ":"). Empty and relative folders are passed over, so a tool is never
// taken from whatever folder packaging happens to run in.
[[nodiscard]] std::optional<std::filesystem::path> find_tool(std::string_view name,
                                                             std::string_view search_path);

// Runs the tool with the arguments and waits for it; its standard output goes to standard error.
// Completes with the tool's exit status; `Other` "could not run <tool>: <why>" when it cannot
// start.
[[nodiscard]] Result<int> run_tool(const std::filesystem::path& tool,
                                   const std::vector<std::string>& args);

}  // namespace velto::packager
