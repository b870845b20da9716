#include "veltogfx/image_sdl/sdl_image_api.hpp"

#include "veltobase/shared_library.hpp"

namespace velto::gfx {
namespace {

constexpr const char* kCannotLoad = "SDL2_image could not be loaded: ";

Result<SdlImageApi> open_library() {
    Result<SharedLibrary> library = SharedLibrary::open(sdl_image_library_file());
    if (!library) return make_error(kCannotLoad + library.error());
    SdlImageApi api;
#define VELTO_SDL_IMAGE_BIND(name)       \
    if (!library->bind(api.name, #name)) \
        return make_error(std::string(kCannotLoad) + sdl_image_library_file() + " has no " #name);
    VELTO_SDL_IMAGE_FUNCTIONS(VELTO_SDL_IMAGE_BIND)
#undef VELTO_SDL_IMAGE_BIND
    return api;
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
    return &outcome.value();
}

}  // namespace velto::gfx
