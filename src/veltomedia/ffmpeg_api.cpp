/*
 * Opens FFmpeg's shared libraries at run time and fills a table of function pointers, driven by
 * the two X-macro lists in the header. The first call of load_ffmpeg or ffmpeg runs open_libraries
 * through a static local, and the outcome, failure included, stays for the rest of the process.
 * Log routing comes last because the callback is installed through a pointer from the finished
 * table.
 */
#include "veltomedia/ffmpeg_api.hpp"

#include <optional>
#include <string>
#include <vector>

#include "veltobase/shared_library.hpp"
#include "veltomedia/media_input.hpp"

namespace velto::media {
namespace {

// Two levels are needed: # does not expand its argument, so one level alone would put the text
// LIBAVUTIL_VERSION_MAJOR into the file name instead of its number.
#define VELTO_FFMPEG_STRINGIFY_(value) #value
#define VELTO_FFMPEG_STRINGIFY(value) VELTO_FFMPEG_STRINGIFY_(value)

// The system's name of a library of the major version the player was built against.
#if defined(__APPLE__)
#define VELTO_FFMPEG_SONAME(library, major) \
    "lib" #library "." VELTO_FFMPEG_STRINGIFY(major) ".dylib"
#else
#define VELTO_FFMPEG_SONAME(library, major) "lib" #library ".so." VELTO_FFMPEG_STRINGIFY(major)
#endif

constexpr const char* kCannotLoad = "FFmpeg could not be loaded: ";

Result<FfmpegApi> open_libraries() {
    // One slot per library, named after it, so that the bind step below can reach the right handle
    // from the library name in each function's entry.
    struct Libraries {
#define VELTO_FFMPEG_SLOT(library, major) std::optional<SharedLibrary> library;
        VELTO_FFMPEG_LIBRARIES(VELTO_FFMPEG_SLOT)
#undef VELTO_FFMPEG_SLOT
    } libraries;
#define VELTO_FFMPEG_OPEN(library, major)                                                        \
    {                                                                                            \
        Result<SharedLibrary> opened = SharedLibrary::open(VELTO_FFMPEG_SONAME(library, major)); \
        if (!opened) return make_error(kCannotLoad + opened.error());                            \
        libraries.library.emplace(opened.value());                                               \
    }
    VELTO_FFMPEG_LIBRARIES(VELTO_FFMPEG_OPEN)
#undef VELTO_FFMPEG_OPEN

    FfmpegApi api;
// The first missing function fails the whole load, so a table that is handed out has no null
// entries.
#define VELTO_FFMPEG_BIND(library, name)           \
    if (!libraries.library->bind(api.name, #name)) \
        return make_error(std::string(kCannotLoad) + "lib" #library " has no " #name);
    VELTO_FFMPEG_FUNCTIONS(VELTO_FFMPEG_BIND)
#undef VELTO_FFMPEG_BIND
    route_ffmpeg_log(api);
    return api;
}

const Result<FfmpegApi>& loaded() {
    static const Result<FfmpegApi> outcome = open_libraries();  // once, also across threads
    return outcome;
}

}  // namespace

std::vector<std::string> ffmpeg_library_files() {
#define VELTO_FFMPEG_FILE(library, major) VELTO_FFMPEG_SONAME(library, major),
    return {VELTO_FFMPEG_LIBRARIES(VELTO_FFMPEG_FILE)};
#undef VELTO_FFMPEG_FILE
}

Result<const FfmpegApi*> load_ffmpeg() {
    const Result<FfmpegApi>& outcome = loaded();
    if (!outcome) return make_error(outcome.error());
    return &outcome.value();
}

const FfmpegApi& ffmpeg() {
    return loaded().value();
}

}  // namespace velto::media
