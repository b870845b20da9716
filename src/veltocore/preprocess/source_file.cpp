#include "veltocore/preprocess/source_file.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "veltobase/utf8.hpp"

namespace velto::core {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

Result<std::string> read_source_file(const std::string& path) {
    auto fail = [&](const char* reason) {
        return make_error("Cannot read '" + path + "': " + reason);
    };
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return fail(std::strerror(errno));
    std::string text;
    std::array<char, 16384> buffer;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
        text.append(buffer.data(), got);
    // A directory opens on some systems and fails on the first read.
    if (std::ferror(file.get())) return fail(std::strerror(errno != 0 ? errno : EIO));
    if (!is_valid_utf8(text)) return fail("stream did not contain valid UTF-8");
    return text;
}

bool path_exists(const std::string& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status);
}

std::string resolve_import_path(const std::string& importing_path, std::string_view name) {
    namespace fs = std::filesystem;
    const fs::path importing(importing_path);
    // A path without a parent at all (a root) resolves next to the current directory.
    fs::path dir = importing.has_relative_path() ? importing.parent_path() : fs::path(".");
    fs::path joined = dir / fs::path(name);  // an absolute name replaces the folder
    const fs::path last = joined.filename();
    if (!last.empty() && last != "." && last != ".." && !last.has_extension())
        joined.replace_extension("bas");
    return joined.string();
}

}  // namespace velto::core
