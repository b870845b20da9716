#include "veltocore/files/sandbox_path.hpp"

#include <cctype>
#include <string>
#include <system_error>
#include <vector>

namespace velto::core {
namespace {

namespace fs = std::filesystem;

Error access_denied(std::string_view path) {
    std::string message("Access denied: path '");
    message.append(path).append("' is outside the game directory");
    return Error{std::move(message)};
}

std::vector<std::string_view> split_names(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            names.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return names;
}

bool has_drive_prefix(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// True when `path` is `base` or lies below it (both absolute and normal).
bool is_within(const fs::path& path, const fs::path& base) {
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p) {
        if (b->empty()) continue;  // trailing separator of the base
        if (p == path.end() || *p != *b) return false;
    }
    return true;
}

// The names of an absolute path below `base`, or nothing when it lies elsewhere.
bool names_below(const std::vector<std::string_view>& names, const fs::path& base,
                 std::vector<std::string_view>& rest) {
    std::vector<std::string> wanted;
    for (const auto& part : base.relative_path()) {
        if (!part.empty()) wanted.push_back(part.string());
    }
    std::size_t n = 0;
    rest.clear();
    for (const auto& name : names) {
        if (name.empty() || name == ".") continue;
        if (n < wanted.size()) {
            if (name != wanted[n]) return false;
            ++n;
        } else {
            rest.push_back(name);
        }
    }
    return n == wanted.size();
}

}  // namespace

SandboxDirectory::SandboxDirectory(const fs::path& directory) {
    std::error_code ec;
    given_ = fs::absolute(directory, ec).lexically_normal();
    if (ec) given_ = directory.lexically_normal();
    canonical_ = fs::weakly_canonical(given_, ec);
    if (ec) canonical_ = given_;
}

Result<fs::path> SandboxDirectory::resolve(std::string_view path) const {
    const auto names = split_names(path);
    for (const auto& name : names) {
        if (name == "..") return Error{"Path traversal not allowed: " + std::string(path)};
    }
    std::vector<std::string_view> inside;
    const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
    if (absolute || has_drive_prefix(path)) {
        // Accepted only when it names something in the folder, as given or as resolved.
        if (has_drive_prefix(path) ||
            (!names_below(names, given_, inside) && !names_below(names, canonical_, inside))) {
            return access_denied(path);
        }
    } else {
        for (const auto& name : names) {
            if (!name.empty() && name != ".") inside.push_back(name);
        }
    }

    // Walk down from the resolved folder. Existing names are checked for symbolic links; below
    // the first missing name nothing can be a link, so the rest joins as written.
    fs::path current = canonical_;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        fs::path next = current / fs::path(inside[i]);
        std::error_code ec;
        const auto status = fs::symlink_status(next, ec);
        if (ec || !fs::exists(status)) {
            for (std::size_t k = i + 1; k < inside.size(); ++k) next /= fs::path(inside[k]);
            return next;
        }
        if (fs::is_symlink(status)) {
            fs::path target = fs::canonical(next, ec);
            if (ec || !is_within(target, canonical_)) return access_denied(path);
            next = std::move(target);
        }
        current = std::move(next);
    }
    return current;
}

}  // namespace velto::core
