// Pixels back from the GPU: a texture or a rectangle of it (split textures piece by piece),
// through a staging buffer with rows padded to the copy alignment.
#include <cstring>

#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/gpu_renderer/pixel_rows.hpp"
#include "veltogfx/renderer/renderer_errors.hpp"
#include "veltogfx/renderer/texture_checks.hpp"

namespace velto::gfx {

// Copies GPU pixels into CPU memory as tightly packed four-byte texels. read_pixels resolves a
// handle and checks the region, read_surface takes the whole current window frame, and both end in
// read_texture, which copies into a staging buffer, waits for the mapping and hands the mapped
// bytes to unpack_rows. For a split texture read_pixels calls itself once per overlapping piece
// and assembles the parts. Because read_texture waits for the GPU, a read stalls the calling
// thread.
Pixels unpack_rows(gpu::Bytes mapped, std::uint32_t pitch, std::uint32_t width,
                   std::uint32_t height, gpu::TextureFormat format) {
    const std::size_t row = std::size_t{width} * 4;
    Pixels pixels(row * height);
    // Source rows start `pitch` bytes apart and result rows follow each other directly: at width
    // 100 with a pitch of 512, row 2 is read from byte 1024 and written to byte 800. The loop
    // stops at the first row the mapped range does not fully hold, so a short range is not read
    // past its end.
    for (std::uint32_t r = 0; r < height && mapped.size() >= std::size_t{pitch} * (r + 1); ++r) {
        std::memcpy(pixels.data() + r * row, mapped.data() + std::size_t{r} * pitch, row);
    }
    // Blue-first textures read back blue first; callers get red first.
    if (format == gpu::TextureFormat::bgra8unorm || format == gpu::TextureFormat::bgra8unorm_srgb) {
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    }
    return pixels;
}

Result<Pixels> GpuRenderer::read_texture(gpu::Texture texture, gpu::TextureFormat format,
                                         TextureRegion region) {
    const gpu::Device& device = *device_;
    const std::uint32_t padded = padded_row_bytes(region.width);
    const gpu::Buffer staging =
        device.create_buffer({"read_pixels_staging", std::uint64_t{padded} * region.height,
                              gpu::buffer_usage::map_read | gpu::buffer_usage::copy_dst});
    gpu::CommandEncoder encoder = device.create_command_encoder();
    encoder.copy_texture_to_buffer({texture, {region.x, region.y, 0}},
                                   {staging, {0, padded, region.height}},
                                   {region.width, region.height, 1});
    const gpu::CommandBuffer commands = encoder.finish();
    queue_->submit(std::span(&commands, 1));
    std::optional<Status> outcome;
    // The callback writes to the local `outcome` by reference, which works because the waiting
    // poll below runs it before this function goes on. An `outcome` still empty after the poll is
    // reported as a failure too.
    device.map_async({staging}, gpu::MapMode::read,
                     [&outcome](const Status& status) { outcome = status; });
    device.poll(gpu::Maintain::wait);
    if (!outcome || !outcome->ok()) {
        const std::string reason = outcome ? outcome->error() : "the mapping never completed";
        device.release(staging);
        return make_error("Buffer map failed: " + reason);
    }
    // The pixels are copied out before the unmap, which ends the validity of the mapped range.
    Pixels pixels =
        unpack_rows(device.mapped_range({staging}), padded, region.width, region.height, format);
    device.unmap(staging);
    device.release(staging);
    return pixels;
}

Result<Pixels> GpuRenderer::read_pixels(TextureHandle texture,
                                        std::optional<TextureRegion> region) {
    if (const gpu_renderer::SplitTextureRecord* split = table_.split(texture)) {
        const TextureRegion area =
            region.value_or(TextureRegion{0, 0, split->width, split->height});
        VELTO_TRY(check_region(area, {split->width, split->height}));
        Pixels out(std::size_t{area.width} * area.height * 4, 0);
        for (const gpu_renderer::TexturePiece& piece : split->pieces) {
            // The overlap is computed in coordinates of the whole texture, then shifted by the
            // piece's origin for the read and by the area's origin for the store. With an area at
            // x 900, 200 wide, and two pieces meeting at x 1000, the left piece gives 100 columns
            // for column 0 onwards and the right one 100 columns, read from its own x 0, for
            // column 100 onwards.
            const std::uint32_t left = std::max(piece.x, area.x);
            const std::uint32_t top = std::max(piece.y, area.y);
            const std::uint32_t right = std::min(piece.x + piece.width, area.x + area.width);
            const std::uint32_t bottom = std::min(piece.y + piece.height, area.y + area.height);
            if (left >= right || top >= bottom) continue;
            auto part = read_pixels(
                piece.id, TextureRegion{left - piece.x, top - piece.y, right - left, bottom - top});
            if (!part.ok()) return part;
            const std::size_t part_row = std::size_t{right - left} * 4;
            for (std::uint32_t y = top; y < bottom; ++y) {
                std::memcpy(
                    out.data() +
                        (std::size_t{left - area.x} + std::size_t{y - area.y} * area.width) * 4,
                    part->data() + std::size_t{y - top} * part_row, part_row);
            }
        }
        return out;
    }
    const gpu_renderer::TextureRecord* record = table_.plain(texture);
    if (record == nullptr) return make_error(std::string(errors::kTextureNotFound));
    if (!device_) return make_error(std::string(errors::kGpuNotInitialized));
    const TextureRegion area = region.value_or(TextureRegion{0, 0, record->width, record->height});
    VELTO_TRY(check_region(area, {record->width, record->height}));
    return read_texture(record->texture, record->format, area);
}

Result<Pixels> GpuRenderer::read_surface() {
    if (!surface_ || !surface_config_ || !device_) {
        return make_error(std::string(errors::kGpuNotInitialized));
    }
    // Checked before a frame is requested, so a surface configured without copy_src fails here and
    // not in the copy.
    if ((surface_config_->usage & gpu::texture_usage::copy_src) == 0) {
        return make_error("The window surface cannot be copied from");
    }
    const gpu::SurfaceTexture frame = surface_->get_current_texture();
    if (!frame.texture()) return make_error("The window surface has no texture to read");
    return read_texture(frame.texture(), surface_config_->format,
                        {0, 0, surface_config_->width, surface_config_->height});
}

}  // namespace velto::gfx
