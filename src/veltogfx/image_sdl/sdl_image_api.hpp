// SDL2_image's loaders, opened from the system library the first time an image is decoded.
// SDL2_image pulls in the TIFF, WebP and JPEG libraries and theirs; linked, they were loaded and
// bound by every start of the player, also by runs that never show a picture.
#pragma once

#include <SDL_image.h>

#include <string>

#include "veltobase/result.hpp"

namespace velto::gfx {

// Every SDL2_image function the decoder calls.
#define VELTO_SDL_IMAGE_FUNCTIONS(X) \
    X(IMG_LoadPNG_RW)                \
    X(IMG_LoadJPG_RW)                \
    X(IMG_LoadGIF_RW)                \
    X(IMG_LoadWEBP_RW)               \
    X(IMG_LoadBMP_RW)                \
    X(IMG_LoadTIF_RW)                \
    X(IMG_LoadICO_RW)                \
    X(IMG_LoadQOI_RW)

struct SdlImageApi {
#define VELTO_SDL_IMAGE_MEMBER(name) decltype(&::name) name = nullptr;
    VELTO_SDL_IMAGE_FUNCTIONS(VELTO_SDL_IMAGE_MEMBER)
#undef VELTO_SDL_IMAGE_MEMBER
};

// The library's file name, of the major version the player was built against.
[[nodiscard]] std::string sdl_image_library_file();

// Loads the library once per process (later calls return the first outcome). The error names
// the library or function that failed, in the dynamic loader's words.
[[nodiscard]] Result<const SdlImageApi*> load_sdl_image();

}  // namespace velto::gfx
