#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "veltopackager/extract/archive_handle.hpp"
#include "veltopackager/extract/entry_path.hpp"
#include "veltopackager/extract/extract.hpp"
#include "veltopackager/file_ops.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

// libarchive writes entry paths relative to the working directory, so every path is made
// absolute under the destination's real path (after its own checks, which the library's
// absolute-path refusal would otherwise stand in for). The library still refuses ".." and
// anything that would be written through a symbolic link.
constexpr int kWriteOptions = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                              ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT;

Error tar_error(archive* handle) {
    return io_error(archive_failure(handle));
}

bool is_special_file(mode_t type) {
    return type == AE_IFCHR || type == AE_IFBLK || type == AE_IFIFO || type == AE_IFSOCK;
}

// Fits an entry for writing under `root`; false when it is to be skipped.
bool place_entry(archive_entry* entry, const fs::path& root, std::vector<fs::path>& links) {
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr || is_special_file(archive_entry_filetype(entry))) return false;
    const auto place = enclosed_entry_path(name, false, false);
    if (!place) return false;
    if (const char* hardlink = archive_entry_hardlink(entry)) {
        const auto target = enclosed_entry_path(hardlink, false, false);
        if (!target) return false;
        // The target must already be a file of this extraction, reached without leaving it.
        std::error_code code;
        const fs::path real = fs::canonical(root / *target, code);
        if (code || !is_within(real, root)) return false;
        archive_entry_set_hardlink(entry, (root / *target).c_str());
    } else if (archive_entry_filetype(entry) == AE_IFLNK) {
        const char* target = archive_entry_symlink(entry);
        if (target == nullptr || !link_target_is_enclosed(*place, target)) return false;
        links.push_back(root / *place);
    }
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    archive_entry_set_pathname(entry, (root / *place).c_str());
    return true;
}

Status copy_data(archive* reader, archive* writer) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) return ok_status();
        if (status < ARCHIVE_WARN) return tar_error(reader);
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN)
            return tar_error(writer);
    }
}

// Links are judged by name as they are made; links through other links can still lead out, so
// once everything is in place each one is resolved for real and removed when it leaves.
void remove_links_leading_out(const std::vector<fs::path>& links, const fs::path& root) {
    for (const fs::path& link : links) {
        std::error_code code;
        if (!fs::is_symlink(fs::symlink_status(link, code))) continue;
        const fs::path real = fs::weakly_canonical(link, code);
        if (code || !is_within(real, root)) fs::remove(link, code);
    }
}

Status unpack(archive* reader, archive* writer, const fs::path& root,
              std::vector<fs::path>& links) {
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF) return ok_status();
        if (status < ARCHIVE_WARN) return tar_error(reader);
        if (!place_entry(entry, root, links)) continue;
        if (archive_write_header(writer, entry) < ARCHIVE_WARN) return tar_error(writer);
        if (archive_entry_size(entry) > 0) VELTO_TRY(copy_data(reader, writer));
        if (archive_write_finish_entry(writer) < ARCHIVE_WARN) return tar_error(writer);
    }
}

}  // namespace

Status extract_tar_gz(const fs::path& tar_gz, const fs::path& destination) {
    VELTO_TRY(create_folders(destination));
    std::error_code code;
    const fs::path root = fs::canonical(destination, code);
    if (code) return io_error("cannot resolve", destination, code);
    errno = 0;
    if (std::FILE* probe = std::fopen(tar_gz.c_str(), "rb")) {
        std::fclose(probe);
    } else {
        return io_error("cannot open", tar_gz, std::error_code(errno, std::generic_category()));
    }
    ArchiveReader reader(archive_read_new());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), tar_gz.c_str(), 65536) != ARCHIVE_OK)
        return tar_error(reader.get());
    ArchiveWriter writer(archive_write_disk_new());
    archive_write_disk_set_options(writer.get(), kWriteOptions);
    std::vector<fs::path> links;
    Status unpacked = unpack(reader.get(), writer.get(), root, links);
    // Closing sets the deferred folder permissions and times; links are judged after it either
    // way, so a failed extraction leaves no link leading out.
    const bool closed = archive_write_close(writer.get()) >= ARCHIVE_WARN;
    remove_links_leading_out(links, root);
    if (!unpacked) return unpacked;
    if (!closed) return tar_error(writer.get());
    return ok_status();
}

}  // namespace velto::packager
