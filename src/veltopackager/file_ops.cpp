#include "veltopackager/file_ops.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "veltopackager/package_error.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileClose>;

std::error_code last_error() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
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
    if (std::fclose(out.release()) != 0) return io_error("cannot write", file, last_error());
    return ok_status();
}

Status create_folders(const fs::path& folder) {
    std::error_code code;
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
    if (fs::exists(fs::symlink_status(folder, code))) {
        fs::remove_all(folder, code);
        if (code) return io_error("cannot remove", folder, code);
    }
    return create_folders(folder);
}

Result<PrivateTempFolder> PrivateTempFolder::create(std::string_view prefix) {
    std::error_code code;
    const fs::path temp = fs::temp_directory_path(code);
    if (code) return io_error("cannot find the temporary folder: " + code.message());
    std::string pattern = (temp / (std::string(prefix) + "XXXXXX")).string();
    errno = 0;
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
    fs::permissions(file,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace, code);
    if (code) return io_error("cannot set permissions of", file, code);
    return ok_status();
}

}  // namespace velto::packager
