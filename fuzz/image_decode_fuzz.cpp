// Fuzzes image uploads: any bytes, read as an image file (header size, caps, SDL2_image) and as
// Base64 text, must give a picture or an error text, never a crash, a hang or a huge allocation.
#include <cstdint>
#include <span>
#include <string_view>

#include "veltocache/base64.hpp"
#include "veltogfx/engine/image_decode.hpp"
#include "veltogfx/image_sdl/sdl_image_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)velto::gfx::declared_image_size(bytes);
    (void)velto::gfx::decode_image_text(velto::cache::base64_encode(bytes),
                                        velto::gfx::sdl_decode_image);
    (void)velto::gfx::decode_base64_strict(
        std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
