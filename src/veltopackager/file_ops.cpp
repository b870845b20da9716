/*
 * File helpers that turn system failures into `Io` errors, and two folder owners that clean up
 * after themselves. A StagedFolder is filled beside its final place and renamed into it by
 * commit(); without a commit its destructor deletes it. A PrivateTempFolder is deleted at the end
 * of its life in any case. For both, an empty path means there is nothing left to delete.
 */
#include "veltopackager/file_ops.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <system_error>

#include "veltopackager/package_error.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

struct FileClose {
    // The result of fclose is dropped here, which suits reading and error paths; write_whole_file
    // closes its stream itself to see it.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileClose>;

std::error_code last_error() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// "<parent>/.<name>.<tag>-XXXXXX" for a name that nothing uses yet.
fs::path unused_sibling(const fs::path& place, std::string_view tag) {
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device entropy;
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    for (;;) {
        std::string name = "." + place.filename().string() + "." + std::string(tag) + "-";
        for (int i = 0; i < 6; ++i) name.push_back(kLetters[pick(entropy)]);
        // A sibling lies in the same parent folder, so moving it into place is a rename and not a
        // copy. "build/Game" with the tag "old" gives a name like "build/.Game.old-a8Kq2Z".
        const fs::path candidate = place.parent_path() / name;
        std::error_code code;
        // symlink_status also counts a dangling link as a used name. The name is not reserved by
        // this test.
        if (!fs::exists(fs::symlink_status(candidate, code))) return candidate;
    }
}

}  // namespace

Result<std::string> read_whole_file(const fs::path& file) {
    errno = 0;
    FileHandle in(std::fopen(file.c_str(), "rb"));
    if (!in) return io_error("cannot open", file, last_error());
    std::string text;
    char buffer[8192];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) text.append(buffer, count);
    if (std::ferror(in.get())) return io_error("cannot read", file, last_error());
    return text;
}

Status write_whole_file(const fs::path& file, std::string_view text) {
    errno = 0;
    FileHandle out(std::fopen(file.c_str(), "wb"));
    if (!out) return io_error("cannot create", file, last_error());
    if (std::fwrite(text.data(), 1, text.size(), out.get()) != text.size())
        return io_error("cannot write", file, last_error());
    // release() keeps the handle from closing the stream a second time. The close is checked
    // because it flushes the last buffered bytes.
    if (std::fclose(out.release()) != 0) return io_error("cannot write", file, last_error());
    return ok_status();
}

Status create_folders(const fs::path& folder) {
    std::error_code code;
    // A folder that already exists is not an error.
    fs::create_directories(folder, code);
    if (code) return io_error("cannot create folder", folder, code);
    return ok_status();
}

Status copy_file_replacing(const fs::path& from, const fs::path& to) {
    std::error_code code;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, code);
    if (code) return io_error("cannot copy '" + from.string() + "' to", to, code);
    return ok_status();
}

Status replace_folder(const fs::path& folder) {
    std::error_code code;
    // symlink_status looks at the path itself, so a link here is removed as a link and its target
    // is left alone.
    if (fs::exists(fs::symlink_status(folder, code))) {
        fs::remove_all(folder, code);
        if (code) return io_error("cannot remove", folder, code);
    }
    return create_folders(folder);
}

Result<StagedFolder> StagedFolder::create(const fs::path& final_place) {
    // A bare name such as "Game" has an empty parent path, for which "." is used.
    VELTO_TRY(create_folders(final_place.parent_path().empty() ? fs::path(".")
                                                               : final_place.parent_path()));
    for (;;) {
        const fs::path staged = unused_sibling(final_place, "partial");
        std::error_code code;
        // A plain folder, with the permissions the user gives new folders: it becomes the package.
        if (fs::create_directory(staged, code)) return StagedFolder(final_place, staged);
        // No error here means the name was taken after unused_sibling looked, so the loop tries
        // another.
        if (code) return io_error("cannot create folder", staged, code);
    }
}

StagedFolder::StagedFolder(StagedFolder&& other) noexcept
    : final_(std::move(other.final_)), staged_(std::move(other.staged_)) {
    // A moved-from path has no guaranteed value; without the clear, this destructor could delete
    // the folder the new owner holds.
    other.staged_.clear();
}

StagedFolder::~StagedFolder() {
    if (staged_.empty()) return;
    std::error_code code;
    fs::remove_all(staged_, code);
}

// Moves an existing package aside, renames the staged folder into place, then deletes the old one.
// The old one must go first, since a rename cannot replace a folder that has entries.
Status StagedFolder::commit() {
    std::error_code code;
    fs::path old;
    if (fs::exists(fs::symlink_status(final_, code))) {
        old = unused_sibling(final_, "old");
        fs::rename(final_, old, code);
        if (code) return io_error("cannot move aside", final_, code);
    }
    fs::rename(staged_, final_, code);
    if (code) {
        // The error is built before the move back, which overwrites `code`. staged_ stays set, so
        // the destructor still removes the staged folder.
        Error error = io_error("cannot move '" + staged_.string() + "' to", final_, code);
        if (!old.empty()) fs::rename(old, final_, code);
        return error;
    }
    staged_.clear();
    // The new package is already in place, so a failure to delete the old one does not fail the
    // commit.
    if (!old.empty()) fs::remove_all(old, code);
    return ok_status();
}

Result<PrivateTempFolder> PrivateTempFolder::create(std::string_view prefix) {
    std::error_code code;
    const fs::path temp = fs::temp_directory_path(code);
    if (code) return io_error("cannot find the temporary folder: " + code.message());
    std::string pattern = (temp / (std::string(prefix) + "XXXXXX")).string();
    errno = 0;
    // mkdtemp replaces the six X characters in the string itself, so `pattern` holds the real path
    // afterwards; the new folder is open to its owner only.
    if (::mkdtemp(pattern.data()) == nullptr)
        return io_error("cannot create", pattern, last_error());
    return PrivateTempFolder(fs::path(pattern));
}

PrivateTempFolder::PrivateTempFolder(PrivateTempFolder&& other) noexcept
    : path_(std::move(other.path_)) {
    other.path_.clear();
}

PrivateTempFolder::~PrivateTempFolder() {
    if (path_.empty()) return;
    std::error_code code;
    fs::remove_all(path_, code);
}

Status mark_executable(const fs::path& file) {
    std::error_code code;
    // `replace` sets exactly 0755 whatever the mode was before: 0600 gains bits and 0777 loses the
    // write bits of group and others.
    fs::permissions(file,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace, code);
    if (code) return io_error("cannot set permissions of", file, code);
    return ok_status();
}

}  // namespace velto::packager
