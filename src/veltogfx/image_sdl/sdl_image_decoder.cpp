#include "veltogfx/image_sdl/sdl_image_decoder.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace velto::gfx {

Result<DecodedImage> sdl_decode_image(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return make_error("File too large");
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (stream == nullptr) return make_error(SDL_GetError());
    SDL_Surface* decoded = IMG_Load_RW(stream, 1);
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
