/*
 * Picks and creates the per-user folder in which a cart's saves outlast the run. The manifest
 * alone decides the folder's name, through save_folder_name, so the same cart finds its saves
 * again; the environment or the password database decides the place, through user_data_dir.
 * open_save_folder joins the two and creates what is missing on disk.
 */
#include "veltocore/files/save_folder.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "veltocache/sha256.hpp"

namespace velto::core {

namespace fs = std::filesystem;

namespace {

// Long ids are cut so the folder name stays well inside every file system's limit.
constexpr std::size_t kMaxIdLength = 64;

bool safe_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

std::string hex_of(std::string_view text) {
    cache::Sha256 digest;
    digest.update(text);
    return cache::hex_digest(digest.finish());
}

// The digest of what the cart holds: its files by path and content, the same for every cart
// packed from the same files.
std::string content_digest(const VeltoCartManifest& manifest) {
    std::vector<const FileEntry*> files;
    for (const FileEntry& file : manifest.files) files.push_back(&file);
    // Sorting by path makes the digest independent of the order in which the manifest lists the
    // files.
    std::sort(files.begin(), files.end(),
              [](const FileEntry* a, const FileEntry* b) { return a->path < b->path; });
    std::string listing;
    for (const FileEntry* file : files) {
        // The NUL and the newline keep each path apart from its digest and each entry apart from
        // the next.
        listing.append(file->path).push_back('\0');
        listing.append(cache::hex_digest(file->sha256)).push_back('\n');
    }
    return hex_of(listing);
}

std::optional<std::string> id_folder_name(const std::string& id) {
    std::string name;
    bool changed = id.size() > kMaxIdLength;
    for (char c : id.substr(0, kMaxIdLength)) {
        changed = changed || !safe_character(c);
        name.push_back(safe_character(c) ? c : '_');
    }
    // A leading dot would hide the folder, or make "." and "..".
    if (!name.empty() && name.front() == '.') {
        name.front() = '_';
        changed = true;
    }
    if (name.empty() || name.find_first_not_of('_') == std::string::npos) return std::nullopt;
    // The digest covers the whole id, not the cut one, so long ids that share their first 64
    // characters still get different suffixes.
    if (changed) name += "-" + hex_of(id).substr(0, 12);
    return name;
}

}  // namespace

std::string save_folder_name(const VeltoCartManifest& manifest) {
    if (manifest.game_id)
        if (auto name = id_folder_name(*manifest.game_id)) return *name;
    return "digest-" + content_digest(manifest);
}

std::optional<fs::path> user_data_dir() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && fs::path(data).is_absolute())
        return fs::path(data);
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share";
    // Reached when HOME is unset or empty; getpwuid returns null when the user has no entry.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return fs::path(entry->pw_dir) / ".local" / "share";
    return std::nullopt;
}

Result<fs::path> open_save_folder(const VeltoCartManifest& manifest) {
    const std::optional<fs::path> data = user_data_dir();
    if (!data) return make_error("no home folder to keep saves in");
    const fs::path saves = *data / "veltoplayer" / "saves";
    std::error_code code;
    fs::create_directories(saves, code);
    if (code) return make_error("cannot create '" + saves.string() + "': " + code.message());
    const fs::path folder = saves / save_folder_name(manifest);
    errno = 0;
    // mkdir sets the mode as it creates the folder. EEXIST is the normal outcome on later runs,
    // but it also covers a file or link of that name, which the next check sorts out.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return make_error("cannot create '" + folder.string() + "': " + std::strerror(errno));
    // symlink_status does not follow links, so a symbolic link is rejected here even when it
    // points to a folder.
    if (!fs::is_directory(fs::symlink_status(folder, code)))
        return make_error("'" + folder.string() + "' is not a folder");
    return folder;
}

}  // namespace velto::core
