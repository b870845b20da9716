/*
 * Opens libarchive at run time and hands out its functions from one table. load_archive and
 * archive_api share a single stored outcome, so a failed load is kept as well and not tried again.
 */
#include "veltopackager/extract/archive_api.hpp"

#include "veltobase/shared_library.hpp"

namespace velto::packager {
namespace {

Result<ArchiveApi> open_library() {
    return open_library_api<ArchiveApi>(
        "libarchive", archive_library_file(),
        [](const SharedLibrary& library, ArchiveApi& api) -> const char* {
            VELTO_ARCHIVE_FUNCTIONS(VELTO_BIND_LIBRARY_FUNCTION)
            return nullptr;
        });
}

const Result<ArchiveApi>& loaded() {
    static const Result<ArchiveApi> outcome = open_library();  // once, also across threads
    return outcome;
}

}  // namespace

// libarchive 3 keeps the major number 13 of its file name.
std::string archive_library_file() {
#if defined(__APPLE__)
    return "libarchive.13.dylib";
#else
    return "libarchive.so.13";
#endif
}

Result<const ArchiveApi*> load_archive() {
    const Result<ArchiveApi>& outcome = loaded();
    if (!outcome) return make_error(outcome.error());
    // Points into the static outcome, so callers must not free it.
    return &outcome.value();
}

const ArchiveApi& archive_api() {
    return loaded().value();
}

}  // namespace velto::packager
