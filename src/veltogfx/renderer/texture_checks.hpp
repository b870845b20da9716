// The checks every texture upload, copy and read passes before it reaches the GPU, with their
// error texts: sizes that are not zero, pixel data long enough, rectangles inside the texture.
// Shared by the renderers so that they refuse the same calls with the same words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veltobase/result.hpp"
#include "veltogfx/renderer/renderer_types.hpp"

namespace velto::gfx {

// Width and height above zero.
[[nodiscard]] Status check_texture_size(std::uint32_t width, std::uint32_t height);

// A render target's size: above zero and no edge above `max_edge`, refused before anything is
// allocated.
[[nodiscard]] Status check_render_target_size(std::uint32_t width, std::uint32_t height,
                                              std::uint32_t max_edge);

// `have` bytes hold `rows` rows of `row_bytes`, `stride` bytes apart.
[[nodiscard]] Status check_pixel_rows(std::uint64_t row_bytes, std::uint32_t rows,
                                      std::uint64_t stride, std::size_t have);

// width x height RGBA pixels, rows tightly packed.
[[nodiscard]] Status check_pixel_data(std::uint32_t width, std::uint32_t height, std::size_t have);

// A rectangle of at least one texel inside a texture of `texture` size.
[[nodiscard]] Status check_region(TextureRegion region, Size texture);

}  // namespace velto::gfx
