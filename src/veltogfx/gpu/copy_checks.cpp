// Bounds and length checks of texture copies.
#include "veltogfx/gpu/copy_checks.hpp"

namespace velto::gfx::gpu::detail {

// Returns the error text, or nothing when the rectangle fits. The callers put the name of the
// texture or the side of the copy in front.
std::optional<std::string> check_copy_rect(std::uint32_t texture_width,
                                           std::uint32_t texture_height, const Origin3d& origin,
                                           const Extent3d& size) {
    if (origin.z != 0 || size.depth_or_array_layers != 1) {
        return "the copy must cover exactly one layer (origin z 0, depth 1)";
    }
    // 64-bit sums keep a large origin from wrapping round to a small edge. An edge equal to the
    // texture's size is accepted, so an empty copy at x = width passes.
    const std::uint64_t right = std::uint64_t{origin.x} + size.width;
    const std::uint64_t bottom = std::uint64_t{origin.y} + size.height;
    if (right > texture_width || bottom > texture_height) {
        return "the copy rectangle (" + std::to_string(origin.x) + ", " + std::to_string(origin.y) +
               ", " + std::to_string(size.width) + " x " + std::to_string(size.height) +
               ") reaches outside the texture of " + std::to_string(texture_width) + " x " +
               std::to_string(texture_height);
    }
    return std::nullopt;
}

Result<LinearRows> check_linear_layout(std::uint64_t data_size, const TexelCopyBufferLayout& layout,
                                       const Extent3d& size, bool rows_aligned_to_256) {
    const std::uint64_t row_bytes = std::uint64_t{size.width} * kBytesPerTexel;
    if (layout.offset % kBytesPerTexel != 0) {
        return make_error("the data offset " + std::to_string(layout.offset) +
                          " is not a multiple of " + std::to_string(kBytesPerTexel));
    }
    // A single row needs no stride, as no second row has to be found. The stride then falls back
    // to the bytes of the row itself.
    if (!layout.bytes_per_row && size.height > 1) {
        return make_error("bytes_per_row is required when the copy has more than one row");
    }
    const std::uint64_t stride =
        layout.bytes_per_row.value_or(static_cast<std::uint32_t>(row_bytes));
    if (layout.bytes_per_row) {
        if (rows_aligned_to_256 && stride % kCopyBytesPerRowAlignment != 0) {
            return make_error("bytes_per_row " + std::to_string(stride) +
                              " is not a multiple of 256");
        }
        // A shorter stride would make each row start inside the one before it.
        if (stride < row_bytes) {
            return make_error("bytes_per_row " + std::to_string(stride) +
                              " is less than a row of the copy (" + std::to_string(row_bytes) +
                              " bytes)");
        }
    }
    // The copy has one layer, so this value is checked but has no part in the sizes below.
    if (layout.rows_per_image && *layout.rows_per_image < size.height) {
        return make_error("rows_per_image " + std::to_string(*layout.rows_per_image) +
                          " is less than the copy height " + std::to_string(size.height));
    }
    LinearRows rows;
    rows.bytes_per_row = static_cast<std::uint32_t>(stride);
    // The last row needs no padding after it. With rows of 400 bytes, a stride of 512 and a height
    // of 3, that is 512 * 2 + 400 = 1424 bytes. An empty copy needs none, and testing for it first
    // keeps height - 1 from wrapping at 0.
    rows.required_bytes =
        size.width == 0 || size.height == 0 ? 0 : stride * (size.height - 1) + row_bytes;
    // The offset is compared first, so the subtraction cannot wrap. It applies to empty copies as
    // well, whose offset must still lie within the data or at its end.
    if (layout.offset > data_size || rows.required_bytes > data_size - layout.offset) {
        return make_error("the data of " + std::to_string(data_size) +
                          " bytes is too short: the copy needs " +
                          std::to_string(layout.offset + rows.required_bytes) + " bytes");
    }
    return rows;
}

}  // namespace velto::gfx::gpu::detail
