// The bodies the Renderer interface supplies itself, and the small value helpers.
#include "veltogfx/renderer/renderer.hpp"

#include <cstdlib>

namespace velto::gfx {

VELTO_CLOSED_UNION_MEMBERS(WindowInputEvent)

std::string debug_text(TextureHandle handle) {
    return "TextureHandle(" + std::to_string(handle.id) + ")";
}

// Refuses without keeping `request_id`, so the empty list from the default
// `poll_async_pixel_reads` loses no accepted request. A renderer that overrides one of the two
// needs the other as well.
Status Renderer::request_async_pixel_read(TextureHandle /*texture*/, std::uint64_t /*request_id*/) {
    return make_error("Async pixel reads not supported by this renderer");
}

std::vector<FinishedPixelRead> Renderer::poll_async_pixel_reads() {
    return {};
}

Status Renderer::copy_to_screen_with_shader() {
    return make_error("copy_to_screen_with_shader not supported - use SET LAYER SHADER");
}

// Sign and magnitude, not two's complement: -2 gives 2, 0, 128, 255 and 70000 (0x11170) gives 112,
// 17, 1, 255. Magnitudes above 8388607 lose their upper bits, as only 23 are kept.
std::array<std::uint8_t, 4> encode_tile_id(std::int32_t id) {
    // |INT32_MIN| is 2^31, which fits in 32 unsigned bits.
    const std::uint32_t magnitude =
        id < 0 ? std::uint32_t{0} - static_cast<std::uint32_t>(id) : static_cast<std::uint32_t>(id);
    const auto sign = static_cast<std::uint8_t>(id < 0 ? 0x80 : 0x00);
    return {static_cast<std::uint8_t>(magnitude & 0xFF),
            static_cast<std::uint8_t>((magnitude >> 8) & 0xFF),
            static_cast<std::uint8_t>(sign | ((magnitude >> 16) & 0x7F)), 255};
}

Result<TextureHandle> Renderer::create_tilemap_texture(std::uint32_t width, std::uint32_t height,
                                                       std::span<const std::int32_t> tile_ids) {
    // Four bytes per id, in the order given. The upload goes through the virtual
    // `texture_from_pixels`, so a renderer that implements that one gets tile maps too; the id
    // count is not compared with width x height here.
    Pixels pixels;
    pixels.reserve(tile_ids.size() * 4);
    for (std::int32_t id : tile_ids) {
        const auto texel = encode_tile_id(id);
        pixels.insert(pixels.end(), texel.begin(), texel.end());
    }
    return texture_from_pixels(width, height, pixels);
}

bool Renderer::confirm_dialog(std::string_view /*title*/, std::string_view /*message*/) {
    return false;
}

}  // namespace velto::gfx
