// The checks every upload, copy and read-back passes before any GL call: the rectangle lies in
// the texture and the bytes are long enough. Without them glTexSubImage2D reads past the end
// of the caller's data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "veltobase/result.hpp"
#include "veltogfx/gpu/types.hpp"

namespace velto::gfx::gpu::detail {

// An error text when origin + size reaches outside a texture of `texture_size`, or the size is
// not two-dimensional.
[[nodiscard]] std::optional<std::string> check_copy_rect(std::uint32_t texture_width,
                                                         std::uint32_t texture_height,
                                                         const Origin3d& origin,
                                                         const Extent3d& size);

// The rows of a copy of `size` as laid out in linear memory.
struct LinearRows {
    std::uint32_t bytes_per_row = 0;   // stride between rows
    std::uint64_t required_bytes = 0;  // from the layout's offset to the last byte, inclusive
};

// Checks a linear layout of `data_size` bytes for a copy of `size` texels. Buffer copies need
// rows aligned to 256 bytes; queue writes do not.
[[nodiscard]] Result<LinearRows> check_linear_layout(std::uint64_t data_size,
                                                     const TexelCopyBufferLayout& layout,
                                                     const Extent3d& size,
                                                     bool rows_aligned_to_256);

}  // namespace velto::gfx::gpu::detail
