// libarchive's entry points, opened from the system library when a package is first unpacked.
// libarchive pulls in XML, ACL, bzip2 and crypto libraries that only the package command uses;
// linked into the executable they were loaded by every game's start.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>

#include "veltobase/result.hpp"

namespace velto::packager {

#define VELTO_ARCHIVE_FUNCTIONS(X)              \
    X(archive_error_string)                     \
    X(archive_read_new)                         \
    X(archive_read_free)                        \
    X(archive_read_support_filter_gzip)         \
    X(archive_read_support_format_tar)          \
    X(archive_read_support_format_zip_seekable) \
    X(archive_read_open_filename)               \
    X(archive_read_next_header)                 \
    X(archive_read_data)                        \
    X(archive_read_data_block)                  \
    X(archive_write_disk_new)                   \
    X(archive_write_disk_set_options)           \
    X(archive_write_header)                     \
    X(archive_write_data_block)                 \
    X(archive_write_finish_entry)               \
    X(archive_write_close)                      \
    X(archive_write_free)                       \
    X(archive_entry_pathname)                   \
    X(archive_entry_set_pathname)               \
    X(archive_entry_filetype)                   \
    X(archive_entry_hardlink)                   \
    X(archive_entry_set_hardlink)               \
    X(archive_entry_symlink)                    \
    X(archive_entry_perm)                       \
    X(archive_entry_set_perm)                   \
    X(archive_entry_size)

struct ArchiveApi {
#define VELTO_ARCHIVE_MEMBER(name) decltype(&::name) name = nullptr;
    VELTO_ARCHIVE_FUNCTIONS(VELTO_ARCHIVE_MEMBER)
#undef VELTO_ARCHIVE_MEMBER
};

// The library's file name, of the major version the player was built against.
[[nodiscard]] std::string archive_library_file();

// Loads libarchive once per process (later calls return the first outcome). Error:
// "libarchive could not be loaded: " and the dynamic loader's text.
[[nodiscard]] Result<const ArchiveApi*> load_archive();

// The loaded functions. Only valid after load_archive succeeded: every libarchive object the
// extraction holds was made through them.
[[nodiscard]] const ArchiveApi& archive_api();

}  // namespace velto::packager
