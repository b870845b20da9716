#include "veltocore/preprocess/source_file.hpp"

#include <filesystem>
#include <optional>

#include "veltobase/line_ends.hpp"
#include "veltobase/utf8.hpp"
#include "veltocore/files/host_files.hpp"

namespace velto::core {

namespace fs = std::filesystem;

Result<std::string> read_source_file(const fs::path& file, const std::string& shown,
                                     std::uint64_t& bad_line, std::uint64_t& bad_column) {
    Result<std::string> text = read_host_file(file, shown);
    if (!text.ok() || is_valid_utf8(*text)) return text;
    const std::size_t bad = first_invalid_utf8(*text);
    bad_line = line_number_of(*text, bad);
    // The characters before it on its line; all of them are whole UTF-8 sequences.
    const std::string_view before =
        std::string_view(*text).substr(line_start_of(*text, bad), bad - line_start_of(*text, bad));
    bad_column = 1;
    for (const char c : before) bad_column += is_utf8_continuation(c) ? 0 : 1;
    return cannot_read(shown, "not valid UTF-8 at line " + std::to_string(bad_line));
}

Result<std::string> read_source_file(const fs::path& file, const std::string& shown) {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    return read_source_file(file, shown, line, column);
}

Result<std::string> read_source_file(const std::string& path) {
    return read_source_file(fs::path(path), path);
}

bool path_exists(const std::string& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status);
}

std::string resolve_import_path(const std::string& importing_path, std::string_view name) {
    const fs::path importing(importing_path);
    // A path without a parent at all (a root) resolves next to the current directory.
    fs::path dir = importing.has_relative_path() ? importing.parent_path() : fs::path(".");
    fs::path joined = dir / fs::path(name);  // an absolute name replaces the folder
    const fs::path last = joined.filename();
    if (!last.empty() && last != "." && last != ".." && !last.has_extension())
        joined.replace_extension("bas");
    return joined.string();
}

std::optional<fs::path> import_inside(const SandboxDirectory& game, const std::string& candidate) {
    // Imports name files relative to the importing file, so a ".." that stays inside the folder
    // is fine; the sandbox then checks the path as the file statements' paths are checked.
    const fs::path normal = fs::path(candidate).lexically_normal();
    if (!normal.empty() && *normal.begin() == "..") return std::nullopt;
    Result<fs::path> resolved = game.resolve(normal.generic_string());
    if (!resolved) return std::nullopt;
    return std::move(resolved).value();
}

std::vector<std::string_view> split_source_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end_length = line_end_length(text, i);
        if (end_length == 0) {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        i += end_length;
        start = i;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace velto::core
