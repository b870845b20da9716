/*
 * Removes one level of nesting from an unpacked folder by renaming the inner folder's entries into
 * the outer one. A failed move ends the work at once, and entries moved before it stay where they
 * were moved.
 */
#include <system_error>
#include <vector>

#include "veltopackager/extract/extract.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

Result<std::vector<fs::path>> list_folder(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code code;
    fs::directory_iterator it(folder, code);
    if (code) return io_error("cannot list", folder, code);
    for (const fs::directory_iterator end; it != end; it.increment(code)) {
        if (code) return io_error("cannot list", folder, code);
        entries.push_back(it->path());
    }
    // A failed increment can leave the iterator equal to the end, which stops the loop before its
    // own check runs.
    if (code) return io_error("cannot list", folder, code);
    return entries;
}

}  // namespace

Status hoist_single_directory(const fs::path& folder) {
    Result<std::vector<fs::path>> entries = list_folder(folder);
    if (!entries) return std::move(entries).take_error();
    std::error_code code;
    // The size test comes first because front() needs an entry.
    if (entries->size() != 1 || !fs::is_directory(fs::symlink_status(entries->front(), code)))
        return ok_status();
    const fs::path inner = entries->front();
    // The full list is taken before the first rename, so the folder does not change while it is
    // being iterated.
    Result<std::vector<fs::path>> inside = list_folder(inner);
    if (!inside) return std::move(inside).take_error();
    for (const fs::path& entry : *inside) {
        const fs::path target = folder / entry.filename();
        fs::rename(entry, target, code);
        if (code) return io_error("cannot move '" + entry.string() + "' to", target, code);
    }
    fs::remove(inner, code);
    if (code) return io_error("cannot remove", inner, code);
    return ok_status();
}

}  // namespace velto::packager
