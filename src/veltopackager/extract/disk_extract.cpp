// Archives unpacked onto disk by libarchive with their permission bits and links: gzip-compressed
// tars, and zips whose links must survive (macOS frameworks).
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "veltopackager/extract/archive_handle.hpp"
#include "veltopackager/extract/entry_path.hpp"
#include "veltopackager/extract/extract.hpp"
#include "veltopackager/extract/write_budget.hpp"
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

enum class ArchiveFormat { TarGz, Zip };

// What becomes of a link that leads out of the destination: it is not made either way; a
// refusal also fails the extraction.
enum class LeavingLinks { Skip, Refuse };

struct Extraction {
    ArchiveFormat format;
    LeavingLinks leaving_links;
    fs::path root;  // the destination's real path
    WriteBudget budget;
    std::vector<fs::path> links;
};

// Tar failures are `Io`; a zip names itself.
Error extraction_error(const Extraction& job, std::string_view text) {
    return job.format == ArchiveFormat::Zip ? package_error(PackageErrorKind::Zip, text)
                                            : io_error(text);
}

Error library_error(const Extraction& job, archive* handle) {
    return extraction_error(job, archive_failure(handle));
}

Error leaving_link_error(const Extraction& job, std::string_view name) {
    return extraction_error(job, "link '" + std::string(name) + "' leads outside the archive");
}

bool is_special_file(mode_t type) {
    return type == AE_IFCHR || type == AE_IFBLK || type == AE_IFIFO || type == AE_IFSOCK;
}

enum class Placement { Write, Skip, LeavingLink };

// Fits an entry for writing under the root.
Placement place_entry(archive_entry* entry, Extraction& job) {
    const char* name = archive_api().archive_entry_pathname(entry);
    if (name == nullptr || is_special_file(archive_api().archive_entry_filetype(entry)))
        return Placement::Skip;
    // Zip names follow the zip rules: "\" separates too, and ".." that stays inside is applied.
    const bool zip = job.format == ArchiveFormat::Zip;
    const auto place = enclosed_entry_path(name, zip, zip);
    if (!place) return Placement::Skip;
    if (const char* hardlink = archive_api().archive_entry_hardlink(entry)) {
        const auto target = enclosed_entry_path(hardlink, zip, zip);
        if (!target) return Placement::Skip;
        // The target must already be a file of this extraction, reached without leaving it.
        std::error_code code;
        const fs::path real = fs::canonical(job.root / *target, code);
        if (code || !is_within(real, job.root)) return Placement::Skip;
        archive_api().archive_entry_set_hardlink(entry, (job.root / *target).c_str());
    } else if (archive_api().archive_entry_filetype(entry) == AE_IFLNK) {
        const char* target = archive_api().archive_entry_symlink(entry);
        if (target == nullptr || !link_target_is_enclosed(*place, target))
            return Placement::LeavingLink;
        job.links.push_back(job.root / *place);
    }
    archive_api().archive_entry_set_perm(entry, archive_api().archive_entry_perm(entry) & 0777);
    archive_api().archive_entry_set_pathname(entry, (job.root / *place).c_str());
    return Placement::Write;
}

Status copy_data(archive* reader, archive* writer, Extraction& job) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_api().archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) return ok_status();
        if (status < ARCHIVE_WARN) return library_error(job, reader);
        VELTO_TRY(job.budget.take(size));
        if (archive_api().archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN)
            return library_error(job, writer);
    }
}

// Links are judged by name as they are made; links through other links can still lead out, so
// once everything is in place each one is resolved for real and removed when it leaves.
Status remove_links_leading_out(const Extraction& job) {
    std::optional<fs::path> refused;
    for (const fs::path& link : job.links) {
        std::error_code code;
        if (!fs::is_symlink(fs::symlink_status(link, code))) continue;
        const fs::path real = fs::weakly_canonical(link, code);
        if (code || !is_within(real, job.root)) {
            fs::remove(link, code);
            if (!refused) refused = link;
        }
    }
    if (refused && job.leaving_links == LeavingLinks::Refuse)
        return leaving_link_error(job, refused->lexically_relative(job.root).string());
    return ok_status();
}

Status unpack(archive* reader, archive* writer, Extraction& job) {
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_api().archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF) return ok_status();
        if (status < ARCHIVE_WARN) return library_error(job, reader);
        const Placement placement = place_entry(entry, job);
        if (placement == Placement::LeavingLink && job.leaving_links == LeavingLinks::Refuse)
            return leaving_link_error(job, archive_api().archive_entry_pathname(entry));
        if (placement != Placement::Write) continue;
        // The stated size is refused before anything of the entry is written; the data is
        // counted as well, for entries that state less than they hold.
        const la_int64_t stated = archive_api().archive_entry_size(entry);
        if (stated > 0) VELTO_TRY(job.budget.allows(static_cast<std::uint64_t>(stated)));
        if (archive_api().archive_write_header(writer, entry) < ARCHIVE_WARN)
            return library_error(job, writer);
        if (archive_api().archive_entry_size(entry) > 0) VELTO_TRY(copy_data(reader, writer, job));
        if (archive_api().archive_write_finish_entry(writer) < ARCHIVE_WARN)
            return library_error(job, writer);
    }
}

Status extract_to_disk(const fs::path& file, const fs::path& destination, ArchiveFormat format,
                       LeavingLinks leaving_links, const ExtractLimits& limits) {
    VELTO_TRY(create_folders(destination));
    std::error_code code;
    Extraction job{
        format, leaving_links, fs::canonical(destination, code), WriteBudget(file, limits), {}};
    if (code) return io_error("cannot resolve", destination, code);
    VELTO_TRY(check_readable(file));
    if (Result<const ArchiveApi*> api = load_archive(); !api)
        return extraction_error(job, api.error());
    ArchiveReader reader(archive_api().archive_read_new());
    if (format == ArchiveFormat::Zip) {
        archive_api().archive_read_support_format_zip_seekable(reader.get());
    } else {
        archive_api().archive_read_support_filter_gzip(reader.get());
        archive_api().archive_read_support_format_tar(reader.get());
    }
    if (archive_api().archive_read_open_filename(reader.get(), file.c_str(), 65536) != ARCHIVE_OK)
        return library_error(job, reader.get());
    ArchiveWriter writer(archive_api().archive_write_disk_new());
    archive_api().archive_write_disk_set_options(writer.get(), kWriteOptions);
    Status unpacked = unpack(reader.get(), writer.get(), job);
    // Closing sets the deferred folder permissions and times; links are judged after it either
    // way, so a failed extraction leaves no link leading out.
    const bool closed = archive_api().archive_write_close(writer.get()) >= ARCHIVE_WARN;
    Status confined = remove_links_leading_out(job);
    if (!unpacked) return unpacked;
    if (!closed) return library_error(job, writer.get());
    return confined;
}

}  // namespace

Status check_readable(const fs::path& file) {
    errno = 0;
    std::FILE* probe = std::fopen(file.c_str(), "rb");
    if (probe == nullptr)
        return io_error("cannot open", file,
                        std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
    std::fclose(probe);
    return ok_status();
}

Status extract_tar_gz(const fs::path& tar_gz, const fs::path& destination,
                      const ExtractLimits& limits) {
    return extract_to_disk(tar_gz, destination, ArchiveFormat::TarGz, LeavingLinks::Skip, limits);
}

Status extract_zip_keeping_links(const fs::path& zip, const fs::path& destination,
                                 const ExtractLimits& limits) {
    return extract_to_disk(zip, destination, ArchiveFormat::Zip, LeavingLinks::Refuse, limits);
}

}  // namespace velto::packager
