/*
 * Validates sizes, byte counts and rectangles by arithmetic alone, touching no texture and keeping
 * no state. Each check returns at the first rule broken, with the offending numbers in the text.
 * The render target check builds on the plain size check, and the packed pixel check is the row
 * check with the stride equal to the row length.
 */
#include "veltogfx/renderer/texture_checks.hpp"

#include <string>

namespace velto::gfx {
namespace {

std::string size_text(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

Status check_texture_size(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) {
        return make_error("Cannot create a texture of zero size (" + size_text(width, height) +
                          ")");
    }
    return ok_status();
}

// Zero sizes are tested first and so get their own text; an edge equal to `max_edge` passes.
Status check_render_target_size(std::uint32_t width, std::uint32_t height, std::uint32_t max_edge) {
    VELTO_TRY(check_texture_size(width, height));
    if (width > max_edge || height > max_edge) {
        return make_error("Render target " + size_text(width, height) +
                          " is larger than the GPU allows (" + std::to_string(max_edge) + ")");
    }
    return ok_status();
}

Status check_pixel_rows(std::uint64_t row_bytes, std::uint32_t rows, std::uint64_t stride,
                        std::size_t have) {
    if (stride < row_bytes) {
        return make_error("Bytes per row " + std::to_string(stride) +
                          " is less than a row needs (" + std::to_string(row_bytes) + ")");
    }
    // The last row needs no padding after it: 3 rows of 12 bytes at stride 16 need 16 * 2 + 12 =
    // 44. Zero rows need nothing, and the branch keeps `rows - 1` from wrapping.
    const std::uint64_t need = rows == 0 ? 0 : stride * (rows - 1) + row_bytes;
    if (have < need) {
        return make_error("Pixel data too short: " + std::to_string(need) + " bytes needed, " +
                          std::to_string(have) + " given");
    }
    return ok_status();
}

Status check_pixel_data(std::uint32_t width, std::uint32_t height, std::size_t have) {
    // Widened before multiplying, since a width of 2^30 times 4 would wrap to 0 in 32 bits. A zero
    // width or height needs 0 bytes and passes here; `check_texture_size` refuses it.
    const std::uint64_t row = std::uint64_t{width} * 4;
    return check_pixel_rows(row, height, row, have);
}

Status check_region(TextureRegion region, Size texture) {
    if (region.width == 0 || region.height == 0) {
        return make_error("Region " + size_text(region.width, region.height) + " has no texels");
    }
    // Summed in 64 bits: x = 4294967295 with width 2 would wrap to 1 and look inside. A region
    // ending exactly on the edge passes.
    if (std::uint64_t{region.x} + region.width > texture.width ||
        std::uint64_t{region.y} + region.height > texture.height) {
        return make_error("Region " + size_text(region.width, region.height) + " at (" +
                          std::to_string(region.x) + ", " + std::to_string(region.y) +
                          ") reaches outside the texture (" +
                          size_text(texture.width, texture.height) + ")");
    }
    return ok_status();
}

}  // namespace velto::gfx
