// Rows of pixels between GPU copies and callers: copies pad each row to the copy alignment, and
// blue-first formats come back blue first.
#pragma once

#include <cstdint>

#include "veltogfx/gpu/types.hpp"
#include "veltogfx/renderer/renderer_types.hpp"

namespace velto::gfx {

// width x 4 bytes rounded up to the copy alignment (256).
[[nodiscard]] constexpr std::uint32_t padded_row_bytes(std::uint32_t width) {
    const std::uint32_t row = width * 4;
    return (row + gpu::kCopyBytesPerRowAlignment - 1) / gpu::kCopyBytesPerRowAlignment *
           gpu::kCopyBytesPerRowAlignment;
}

// width x height RGBA pixels, top row first, from rows `pitch` bytes apart.
[[nodiscard]] Pixels unpack_rows(gpu::Bytes mapped, std::uint32_t pitch, std::uint32_t width,
                                 std::uint32_t height, gpu::TextureFormat format);

}  // namespace velto::gfx
