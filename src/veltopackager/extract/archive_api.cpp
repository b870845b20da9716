#include "veltopackager/extract/archive_api.hpp"

#include "veltobase/shared_library.hpp"

namespace velto::packager {
namespace {

constexpr const char* kCannotLoad = "libarchive could not be loaded: ";

Result<ArchiveApi> open_library() {
    Result<SharedLibrary> library = SharedLibrary::open(archive_library_file());
    if (!library) return make_error(kCannotLoad + library.error());
    ArchiveApi api;
#define VELTO_ARCHIVE_BIND(name)         \
    if (!library->bind(api.name, #name)) \
        return make_error(std::string(kCannotLoad) + archive_library_file() + " has no " #name);
    VELTO_ARCHIVE_FUNCTIONS(VELTO_ARCHIVE_BIND)
#undef VELTO_ARCHIVE_BIND
    return api;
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
    return &outcome.value();
}

const ArchiveApi& archive_api() {
    return loaded().value();
}

}  // namespace velto::packager
