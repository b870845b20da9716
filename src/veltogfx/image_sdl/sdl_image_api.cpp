/*
 * Opens SDL2_image at run time and fills a table with its loader functions, which callers reach
 * through one process-wide outcome: the table, or the text of the failure.
 */
#include "veltogfx/image_sdl/sdl_image_api.hpp"

#include "veltobase/shared_library.hpp"

namespace velto::gfx {
namespace {

Result<SdlImageApi> open_library() {
    return open_library_api<SdlImageApi>(
        "SDL2_image", sdl_image_library_file(),
        [](const SharedLibrary& library, SdlImageApi& api) -> const char* {
            VELTO_SDL_IMAGE_FUNCTIONS(VELTO_BIND_LIBRARY_FUNCTION)
            return nullptr;
        });
}

}  // namespace

// SDL2_image keeps this name for every 2.x release.
std::string sdl_image_library_file() {
#if defined(__APPLE__)
    return "libSDL2_image-2.0.0.dylib";
#else
    return "libSDL2_image-2.0.so.0";
#endif
}

Result<const SdlImageApi*> load_sdl_image() {
    static const Result<SdlImageApi> outcome = open_library();  // once, also across threads
    if (!outcome) return make_error(outcome.error());
    // The pointer leads into the static outcome, so it stays valid after the return.
    return &outcome.value();
}

}  // namespace velto::gfx
