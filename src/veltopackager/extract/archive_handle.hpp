// Owning handles of libarchive readers and writers, and what the extractions share. Every
// extraction loads the library (load_archive) before it makes a handle.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "veltobase/result.hpp"
#include "veltopackager/extract/archive_api.hpp"

namespace velto::packager {

struct ArchiveReadFree {
    void operator()(archive* handle) const { archive_api().archive_read_free(handle); }
};
struct ArchiveWriteFree {
    void operator()(archive* handle) const { archive_api().archive_write_free(handle); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadFree>;
using ArchiveWriter = std::unique_ptr<archive, ArchiveWriteFree>;

// The library's description of the last failure.
inline std::string archive_failure(archive* handle) {
    const char* text = archive_api().archive_error_string(handle);
    return text != nullptr ? text : "unknown archive error";
}

// `Io` "cannot open" naming the file when it cannot be opened for reading; the library's own
// text would not say which file.
[[nodiscard]] Status check_readable(const std::filesystem::path& file);

}  // namespace velto::packager
