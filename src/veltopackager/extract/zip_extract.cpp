/*
 * Unpacks a zip entry by entry into plain files and folders. Each name passes through
 * enclosed_entry_path before it is joined to the destination, and file data is read in blocks that
 * are charged to one budget shared by all entries. The first error ends the extraction, and what
 * was written before it stays on disk.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "veltopackager/extract/archive_handle.hpp"
#include "veltopackager/extract/entry_path.hpp"
#include "veltopackager/extract/extract.hpp"
#include "veltopackager/extract/write_budget.hpp"
#include "veltopackager/file_ops.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {

namespace fs = std::filesystem;

namespace {

Error zip_error(archive* reader) {
    return package_error(PackageErrorKind::Zip, archive_failure(reader));
}

std::error_code last_error() {
    // EIO stands in when the failed call left errno at 0, so the error never reads as success;
    // callers clear errno beforehand to keep out a stale value.
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

// The entry's bytes into a plain file. The reader hands a link entry's bytes over as the link's
// target; they are written as the file's content.
Status write_entry(archive* reader, archive_entry* entry, const fs::path& file,
                   WriteBudget& budget) {
    VELTO_TRY(create_folders(file.parent_path()));
    errno = 0;
    // "wb" empties an existing file, so when a name occurs twice the later entry's content
    // remains.
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return io_error("cannot create", file, last_error());
    if (const char* target = archive_api().archive_entry_symlink(entry)) {
        const std::size_t size = std::strlen(target);
        errno = 0;
        const bool written = std::fwrite(target, 1, size, out) == size;
        const std::error_code code = last_error();
        if (std::fclose(out) != 0 || !written) return io_error("cannot write", file, code);
        return ok_status();
    }
    char buffer[65536];
    for (;;) {
        const la_ssize_t count = archive_api().archive_read_data(reader, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            std::fclose(out);
            return zip_error(reader);
        }
        // The block is charged before it is written, so the block that passes the bound never
        // reaches the file. With 100,000 bytes left, a first block of 65,536 leaves 34,464, and a
        // second full block is refused.
        if (Status allowed = budget.take(static_cast<std::uint64_t>(count)); !allowed) {
            std::fclose(out);
            return allowed;
        }
        errno = 0;
        if (std::fwrite(buffer, 1, static_cast<std::size_t>(count), out) !=
            static_cast<std::size_t>(count)) {
            // The code is saved before fclose, which may change errno.
            const std::error_code code = last_error();
            std::fclose(out);
            return io_error("cannot write", file, code);
        }
    }
    errno = 0;
    // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
    // close.
    if (std::fclose(out) != 0) return io_error("cannot write", file, last_error());
    return ok_status();
}

}  // namespace

Status extract_zip(const fs::path& zip, const fs::path& destination, const ExtractLimits& limits) {
    VELTO_TRY(create_folders(destination));
    WriteBudget budget(zip, limits);
    VELTO_TRY(check_readable(zip));
    // The library has to be loaded before the first use of archive_api() below.
    if (Result<const ArchiveApi*> api = load_archive(); !api)
        return package_error(PackageErrorKind::Zip, api.error());
    ArchiveReader reader(archive_api().archive_read_new());
    archive_api().archive_read_support_format_zip_seekable(reader.get());
    if (archive_api().archive_read_open_filename(reader.get(), zip.c_str(), 65536) != ARCHIVE_OK)
        return zip_error(reader.get());
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_api().archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // Codes below ARCHIVE_WARN are failures; an entry that merely raised a warning is still
        // unpacked.
        if (status < ARCHIVE_WARN) return zip_error(reader.get());
        const char* name = archive_api().archive_entry_pathname(entry);
        if (name == nullptr) continue;
        const std::string_view text(name);
        const auto place = enclosed_entry_path(text, true, true);
        if (!place) continue;
        // back() is valid because enclosed_entry_path has already refused an empty name. The raw
        // text is tested since the trailing separator is gone from `place`: "a/b/" became "a/b".
        const bool folder = text.back() == '/' || text.back() == '\\' ||
                            archive_api().archive_entry_filetype(entry) == AE_IFDIR;
        if (folder) {
            VELTO_TRY(create_folders(destination / *place));
            continue;
        }
        const la_int64_t stated = archive_api().archive_entry_size(entry);
        // The stated size is only compared, not taken, as write_entry charges the bytes it really
        // reads; taking it here would count them twice. It refuses an oversized entry before its
        // file is created.
        if (stated > 0) VELTO_TRY(budget.allows(static_cast<std::uint64_t>(stated)));
        VELTO_TRY(write_entry(reader.get(), entry, destination / *place, budget));
    }
    return ok_status();
}

}  // namespace velto::packager
