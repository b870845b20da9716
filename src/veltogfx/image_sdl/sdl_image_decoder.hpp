// The engine's image decoder on SDL2_image: any format SDL2_image recognises from the content,
// converted to RGBA8. The library is opened by the first decode; when it cannot be, every decode
// fails with the loader's text.
#pragma once

#include "veltogfx/engine/image_decode.hpp"

namespace velto::gfx {

[[nodiscard]] Result<DecodedImage> sdl_decode_image(std::span<const std::uint8_t> bytes);

}  // namespace velto::gfx
