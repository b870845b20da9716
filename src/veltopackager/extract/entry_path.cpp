/*
 * Turns the names found in an archive into relative paths, or refuses them. A name is split into
 * parts and the path is rebuilt from those, so no ".." or doubled separator reaches the result.
 * The checks work on text alone, without looking at links on disk.
 */
#include "veltopackager/extract/entry_path.hpp"

#include <string>
#include <vector>

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

// The parts of a name read from the folder `parts` (for a link target, the link's own folder),
// or nothing when a ".." climbs above the destination.
std::optional<std::vector<std::string>> resolve_parts(std::string_view name, bool backslash,
                                                      bool allow_parent,
                                                      std::vector<std::string> parts) {
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && name[end] != '/' && !(backslash && name[end] == '\\')) ++end;
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            // With ".." allowed, "a/./b/../c" gives {a, c}, while "a/../../b" empties the list at
            // the first ".." and is refused at the second.
            if (!allow_parent || parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

bool starts_absolute(std::string_view name, bool backslash) {
    if (name.empty()) return false;
    if (name.front() == '/' || (backslash && name.front() == '\\')) return true;
    const bool letter = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
    return name.size() >= 2 && letter && name[1] == ':';
}

}  // namespace

std::optional<fs::path> enclosed_entry_path(std::string_view name, bool backslash_separates,
                                            bool allow_parent) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    // This has to precede the splitting, which drops empty parts and would turn "/etc/x" into
    // "etc/x".
    if (starts_absolute(name, backslash_separates)) return std::nullopt;
    auto parts = resolve_parts(name, backslash_separates, allow_parent, {});
    // "." and "a/.." resolve to the destination itself, which cannot name an entry.
    if (!parts || parts->empty()) return std::nullopt;
    fs::path path;
    for (const std::string& part : *parts) path /= part;
    return path;
}

bool link_target_is_enclosed(const fs::path& link, std::string_view target) {
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string_view::npos)
        return false;
    std::vector<std::string> folder;
    // The target is read from the link's folder: for a link "lib/x", "../y" leads to "y" and
    // passes, while "../../y" climbs out.
    for (const fs::path& part : link.parent_path()) folder.push_back(part.string());
    return resolve_parts(target, false, true, std::move(folder)).has_value();
}

bool is_within(const fs::path& path, const fs::path& root) {
    // Against root "/a/b", "/a/b/c" gives "c" and the root itself gives ".", but "/a/bc" gives
    // "../bc", which a comparison of leading characters would let through.
    const fs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace velto::packager
