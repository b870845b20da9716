#include "veltogfx/image_sdl/sdl_image_decoder.hpp"

#include <SDL.h>

#include <cstring>

#include "veltogfx/image_sdl/sdl_image_api.hpp"

namespace velto::gfx {

namespace {

SDL_Surface* (*loader_for(const SdlImageApi& api, ImageFormat format))(SDL_RWops*) {
    switch (format) {
        case ImageFormat::Png:
            return api.IMG_LoadPNG_RW;
        case ImageFormat::Jpeg:
            return api.IMG_LoadJPG_RW;
        case ImageFormat::Gif:
            return api.IMG_LoadGIF_RW;
        case ImageFormat::Webp:
            return api.IMG_LoadWEBP_RW;
        case ImageFormat::Bmp:
            return api.IMG_LoadBMP_RW;
        case ImageFormat::Tiff:
            return api.IMG_LoadTIF_RW;
        case ImageFormat::Ico:
            return api.IMG_LoadICO_RW;
        case ImageFormat::Qoi:
            return api.IMG_LoadQOI_RW;
    }
    return api.IMG_LoadPNG_RW;
}

}  // namespace

Result<DecodedImage> sdl_decode_image(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return make_error("File too large");
    const std::optional<DeclaredImage> declared = declared_image(bytes);
    if (!declared) return make_error("The image format could not be determined");
    Result<const SdlImageApi*> api = load_sdl_image();
    if (!api) return make_error(api.error());
    SDL_Surface* (*const loader)(SDL_RWops*) = loader_for(**api, declared->format);
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (stream == nullptr) return make_error(SDL_GetError());
    // The loader of the format whose header was measured: SDL2_image's own guess tries other
    // formats first (an SVG text inside a WebP file, say), whose size no header check has seen.
    SDL_Surface* decoded = loader(stream);
    SDL_RWclose(stream);
    if (decoded == nullptr) return make_error(IMG_GetError());
    // ABGR8888 in SDL's packed naming is R, G, B, A in memory order on a little-endian host;
    // RGBA32 names the byte order on every host.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (rgba == nullptr) return make_error(SDL_GetError());
    DecodedImage image;
    image.width = static_cast<std::uint32_t>(rgba->w);
    image.height = static_cast<std::uint32_t>(rgba->h);
    const std::size_t row = std::size_t{image.width} * 4;
    image.pixels.resize(row * image.height);
    SDL_LockSurface(rgba);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::memcpy(image.pixels.data() + row * y,
                    static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(rgba->pitch) * y,
                    row);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

}  // namespace velto::gfx
