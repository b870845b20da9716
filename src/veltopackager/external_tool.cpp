/*
 * Looks up a command-line tool on a search path and runs it to its end.
 */
#include "veltopackager/external_tool.hpp"

#include <unistd.h>

#include <system_error>

#include "veltobase/child_process.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

std::optional<fs::path> find_tool(std::string_view name, std::string_view search_path) {
    std::size_t start = 0;
    while (start <= search_path.size()) {
        std::size_t end = search_path.find(':', start);
        if (end == std::string_view::npos) end = search_path.size();
        const fs::path folder(search_path.substr(start, end - start));
        // Advanced before the checks, since the continue below would otherwise repeat the same
        // folder forever. At the last folder it becomes size + 1, which ends the loop.
        start = end + 1;
        if (!folder.is_absolute()) continue;
        const fs::path candidate = folder / name;
        std::error_code code;
        // Folders can pass the X_OK test too, hence the regular-file test.
        if (fs::is_regular_file(candidate, code) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

Result<int> run_tool(const fs::path& tool, const std::vector<std::string>& args) {
    Result<int> status = spawn_and_wait(tool.string(), args,
                                        ChildStreams{.output_to_error = true, .error_lines = {}});
    if (!status) return other_error("could not run " + tool.string() + ": " + status.error());
    // A non-zero exit status is still a successful Result; callers must judge it.
    return status;
}

}  // namespace velto::packager
