#include "veltocore/preprocess/source_file.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace velto::core {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;  // overlong
            if (b == 0xED) hi = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;  // overlong
            if (b == 0xF4) hi = 0x8F;  // past U+10FFFF
        } else {
            return false;
        }
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return false;
        for (std::size_t k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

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
