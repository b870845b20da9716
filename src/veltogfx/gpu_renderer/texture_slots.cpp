// Textures and render targets: creation (split into pieces above the device's limit), uploads,
// copies, alpha and blend flags, and releases deferred to the next flush. Sizes, lengths and
// rectangles are checked before anything reaches the GPU.
#include <cstring>

#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/renderer/renderer_errors.hpp"
#include "veltogfx/renderer/texture_checks.hpp"

namespace velto::gfx {
namespace {

using gpu_renderer::SplitTextureRecord;
using gpu_renderer::TextureRecord;

// Manages the records behind texture handles and sends their pixels to the GPU. A handle leads
// either to a plain record with one GPU texture or to a split record, whose pieces are plain
// textures with handles of their own; update, alpha and blend calls on a split handle are passed
// on to its pieces. Methods that change pixels also tell the record through the note_ functions,
// because blit relies on `drawn` to copy less than the full size. Freeing just queues a handle,
// and flush_freed_textures later releases the GPU objects and erases the records.
constexpr gpu::TextureUsages kPlainUsage = gpu::texture_usage::copy_src |
                                           gpu::texture_usage::copy_dst |
                                           gpu::texture_usage::texture_binding;
constexpr gpu::TextureUsages kTargetUsage = kPlainUsage | gpu::texture_usage::render_attachment;

Error error_of(std::string_view text) {
    return make_error(std::string(text));
}

// Copies a rectangle out of rows `stride` bytes apart into tightly packed rows.
void copy_rect(std::span<const std::uint8_t> from, std::uint64_t stride, std::uint32_t x,
               std::uint32_t y, std::uint32_t width, std::uint32_t height,
               std::vector<std::uint8_t>& out) {
    // With a stride of 12000 and x 2000, row r starts at byte (y + r) * 12000 + 8000. The source
    // length is not checked here, so callers check it beforehand. `out` is resized to the
    // rectangle, which lets them reuse one buffer from piece to piece.
    const std::size_t row = std::size_t{width} * 4;
    out.resize(row * height);
    for (std::uint32_t r = 0; r < height; ++r) {
        std::memcpy(out.data() + r * row, from.data() + (y + r) * stride + std::size_t{x} * 4, row);
    }
}

// Looks at channel order alone: linear and sRGB variants of one order pass, since a texture copy
// moves bytes without converting them. Between a red-first and a blue-first texture the same bytes
// would swap red and blue.
bool copyable(gpu::TextureFormat a, gpu::TextureFormat b) {
    auto is_bgra = [](gpu::TextureFormat f) {
        return f == gpu::TextureFormat::bgra8unorm || f == gpu::TextureFormat::bgra8unorm_srgb;
    };
    return is_bgra(a) == is_bgra(b);
}

}  // namespace

// Until the surface format is known, targets are made red first. A target's record keeps the
// format it was made with, so targets made before and after can differ, which is why blit and
// copy_texture_region compare formats.
gpu::TextureFormat GpuRenderer::render_target_format() const {
    return surface_format_.value_or(gpu::TextureFormat::rgba8unorm);
}

// Needs a device and at least width * height * 4 bytes, because `first` must not ask for more than
// the span holds; texture_from_pixels checks both before it calls.
TextureHandle GpuRenderer::create_plain_texture(std::uint32_t width, std::uint32_t height,
                                                std::span<const std::uint8_t> pixels) {
    const gpu::Texture texture = device_->create_texture_with_data(
        {.label = "texture_from_pixels", .size = {width, height, 1}, .usage = kPlainUsage},
        std::as_bytes(pixels.first(std::size_t{width} * height * 4)));
    TextureRecord record;
    record.texture = texture;
    record.view = device_->create_view(texture);
    record.width = width;
    record.height = height;
    // Known transparent borders (a sprite's corners) are then left out of blended screen draws.
    record.drawn = gpu_renderer::visible_part(pixels, width, height);
    const TextureHandle id = table_.take_id();
    table_.textures.emplace(id, std::move(record));
    return id;
}

Result<TextureHandle> GpuRenderer::texture_from_pixels(std::uint32_t width, std::uint32_t height,
                                                       std::span<const std::uint8_t> pixels) {
    VELTO_TRY(check_texture_size(width, height));
    VELTO_TRY(check_pixel_data(width, height, pixels.size()));
    if (!device_) return error_of(errors::kGpuNotInitialized);
    const std::uint32_t edge = max_texture_size_;
    // A side equal to the limit still fits: with a limit of 8192, a width of 8192 stays plain and
    // one of 8193 is split.
    if (width <= edge && height <= edge) return create_plain_texture(width, height, pixels);
    SplitTextureRecord split;
    split.width = width;
    split.height = height;
    split.pieces = gpu_renderer::split_layout(width, height, edge);
    std::vector<std::uint8_t> piece_pixels;
    for (gpu_renderer::TexturePiece& piece : split.pieces) {
        copy_rect(pixels, std::uint64_t{width} * 4, piece.x, piece.y, piece.width, piece.height,
                  piece_pixels);
        // The pieces are registered as plain textures, so later calls reach them by their own
        // handles; the split record gets one more handle, the one the caller sees.
        piece.id = create_plain_texture(piece.width, piece.height, piece_pixels);
    }
    const TextureHandle id = table_.take_id();
    table_.split_textures.emplace(id, std::move(split));
    return id;
}

// Makes one texture whatever the size, so callers have to stay within the device's limit. The
// format goes both to the GPU and into the record, and the two must agree for the format checks of
// later copies.
TextureHandle GpuRenderer::create_render_target(std::uint32_t width, std::uint32_t height,
                                                std::string_view label) {
    const gpu::Texture texture = device_->create_texture({.label = label,
                                                          .size = {width, height, 1},
                                                          .format = render_target_format(),
                                                          .usage = kTargetUsage});
    TextureRecord record;
    record.texture = texture;
    record.view = device_->create_view(texture);
    record.width = width;
    record.height = height;
    record.format = render_target_format();
    record.render_target = true;
    gpu_renderer::note_blank(record);  // the device makes new textures transparent black
    const TextureHandle id = table_.take_id();
    table_.textures.emplace(id, std::move(record));
    return id;
}

Result<TextureHandle> GpuRenderer::clear_rt(std::uint32_t width, std::uint32_t height) {
    VELTO_TRY(check_texture_size(width, height));
    if (!device_) return error_of(errors::kGpuNotInitialized);
    VELTO_TRY(check_render_target_size(width, height, max_texture_size_));
    const TextureHandle id = create_render_target(width, height, "render_target");
    gpu::CommandEncoder encoder = device_->create_command_encoder();
    // The pass draws nothing; beginning it with the clear operation is what fills the target with
    // transparent black.
    encoder
        .begin_render_pass(
            {"clear_rt", {table_.plain(id)->view, gpu::LoadOp::clear, {0.0, 0.0, 0.0, 0.0}}})
        .end();
    const gpu::CommandBuffer commands = encoder.finish();
    queue_->submit(std::span(&commands, 1));
    return id;
}

Status GpuRenderer::update_texture(TextureHandle texture, std::span<const std::uint8_t> pixels,
                                   std::uint32_t bytes_per_row) {
    if (const SplitTextureRecord* split = table_.split(texture)) {
        // The whole input is checked before the first piece is written, so a wrong length or
        // stride changes no piece.
        VELTO_TRY(check_pixel_rows(std::uint64_t{split->width} * 4, split->height, bytes_per_row,
                                   pixels.size()));
        std::vector<std::uint8_t> piece_pixels;
        for (const gpu_renderer::TexturePiece& piece : split->pieces) {
            // The pieces go through this method again with packed rows: the caller's
            // `bytes_per_row` belongs to the full image, while a piece 1000 wide has rows of 4000
            // bytes.
            copy_rect(pixels, bytes_per_row, piece.x, piece.y, piece.width, piece.height,
                      piece_pixels);
            VELTO_TRY(update_texture(piece.id, piece_pixels, piece.width * 4));
        }
        return ok_status();
    }
    const TextureRecord* record = table_.plain(texture);
    if (record == nullptr) return error_of(errors::kTextureNotFound);
    VELTO_TRY(check_pixel_rows(std::uint64_t{record->width} * 4, record->height, bytes_per_row,
                               pixels.size()));
    if (!queue_) return error_of(errors::kQueueNotInitialized);
    queue_->write_texture({record->texture}, std::as_bytes(pixels),
                          {0, bytes_per_row, record->height}, {record->width, record->height, 1});
    // `drawn` described the old pixels and blit would trim its copy to it, so the record has to be
    // told of the overwrite.
    gpu_renderer::note_unknown(*table_.plain(texture));
    return ok_status();
}

// Queues the handle and releases nothing, so the record stays until the next flush. Split handles
// get their own list, as the flush looks them up in another table.
void GpuRenderer::free_texture(TextureHandle texture) {
    (table_.split(texture) ? table_.pending_split_frees : table_.pending_frees).push_back(texture);
}

void GpuRenderer::flush_freed_textures() {
    // Split textures come first because they add their pieces to `pending_frees`, which the second
    // loop empties in the same flush. Exchanging the lists for empty ones lets entries be added
    // while the loops run.
    for (TextureHandle id : std::exchange(table_.pending_split_frees, {})) {
        const auto found = table_.split_textures.find(id);
        if (found == table_.split_textures.end()) continue;
        for (const auto& piece : found->second.pieces) table_.pending_frees.push_back(piece.id);
        table_.split_textures.erase(found);
    }
    for (TextureHandle id : std::exchange(table_.pending_frees, {})) {
        // A handle freed twice is in the list twice; the second time no record is found and it is
        // passed over.
        const auto found = table_.textures.find(id);
        if (found == table_.textures.end()) continue;
        drop_tilemap_pictures(id);
        const TextureRecord& record = found->second;
        if (device_) {
            // destroy gives up the texture's memory, release the handle. The bind groups go before
            // the view, and the view before its texture.
            device_->destroy(record.texture);
            if (record.blend_bind_group) device_->release(*record.blend_bind_group);
            if (record.noblend_bind_group) device_->release(*record.noblend_bind_group);
            if (record.alpha_uniform) device_->release(*record.alpha_uniform);
            device_->release(record.view);
            device_->release(record.texture);
        }
        table_.textures.erase(found);
    }
}

Status GpuRenderer::write_texture_region(TextureHandle texture, std::uint32_t x, std::uint32_t y,
                                         std::uint32_t width, std::uint32_t height,
                                         std::span<const std::uint8_t> pixels) {
    TextureRecord* record = table_.plain(texture);
    if (record == nullptr) return error_of(errors::kSubRegionTextureNotFound);
    if (!queue_) return error_of(errors::kQueueNotInitialized);
    VELTO_TRY(check_region({x, y, width, height}, {record->width, record->height}));
    VELTO_TRY(check_pixel_data(width, height, pixels.size()));
    queue_->write_texture({record->texture, {x, y, 0}}, std::as_bytes(pixels),
                          {0, width * 4, height}, {width, height, 1});
    // The record has to learn of the new rectangle, or blit could leave these pixels out of its
    // trimmed copy.
    gpu_renderer::note_drawn(*record, {x, y, width, height});
    return ok_status();
}

Status GpuRenderer::write_pixel(TextureHandle texture, std::int32_t x, std::int32_t y,
                                std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                std::uint8_t alpha) {
    TextureRecord* record = table_.plain(texture);
    if (record == nullptr) return error_of(errors::kTextureNotFound);
    // A pixel outside the texture is no error: the call succeeds and writes nothing. Negative
    // values are tested before the casts to unsigned.
    if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= record->width ||
        static_cast<std::uint32_t>(y) >= record->height) {
        return ok_status();
    }
    if (!queue_) return error_of(errors::kQueueNotInitialized);
    const std::array<std::uint8_t, 4> texel = {red, green, blue, alpha};
    queue_->write_texture(
        {record->texture, {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0}},
        std::as_bytes(std::span(texel)), {0, 4, 1}, {1, 1, 1});
    gpu_renderer::note_drawn(*record,
                             {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 1, 1});
    return ok_status();
}

std::optional<Size> GpuRenderer::texture_info(TextureHandle texture) const {
    if (const SplitTextureRecord* split = table_.split(texture)) {
        return Size{split->width, split->height};
    }
    if (const TextureRecord* record = table_.plain(texture)) {
        return Size{record->width, record->height};
    }
    return std::nullopt;
}

void GpuRenderer::set_texture_alpha(TextureHandle texture, std::uint8_t alpha) {
    if (SplitTextureRecord* split = table_.split(texture)) {
        if (split->alpha == alpha) return;
        split->alpha = alpha;
        for (const auto& piece : split->pieces) set_texture_alpha(piece.id, alpha);
        return;
    }
    TextureRecord* record = table_.plain(texture);
    if (record == nullptr || record->alpha == alpha) return;
    record->alpha = alpha;
    // The GPU gets a fraction in the first of four floats: alpha 51 becomes 0.2. While there is no
    // uniform buffer, the record alone keeps the value.
    if (record->alpha_uniform && queue_) {
        const std::array<float, 4> values = {static_cast<float>(alpha) / 255.0f, 0, 0, 0};
        queue_->write_buffer(*record->alpha_uniform, 0, std::as_bytes(std::span(values)));
    }
}

// Sets `blend` in the record, and for a split texture in its pieces too, since those are what hold
// the GPU textures. An unknown handle is ignored.
void GpuRenderer::set_texture_flag(TextureHandle texture, bool blend) {
    if (SplitTextureRecord* split = table_.split(texture)) {
        split->blend = blend;
        for (const auto& piece : split->pieces) set_texture_flag(piece.id, blend);
        return;
    }
    if (TextureRecord* record = table_.plain(texture)) record->blend = blend;
}

Status GpuRenderer::blit(TextureHandle source, TextureHandle destination) {
    const TextureRecord* from = table_.plain(source);
    if (from == nullptr) return error_of(errors::kBlitSourceNotFound);
    TextureRecord* to = table_.plain(destination);
    if (to == nullptr) return error_of(errors::kBlitDestinationNotFound);
    if (source == destination) return ok_status();  // a texture already holds itself
    if (!copyable(from->format, to->format)) {
        return make_error("blit: the two textures' pixel formats differ");
    }
    // Copies without scaling, from the top left corner, the size both textures share: 800 x 600
    // into 640 x 720 copies 640 x 600.
    const std::uint32_t width = std::min(from->width, to->width);
    const std::uint32_t height = std::min(from->height, to->height);
    // Outside what either texture holds both are transparent black already: a layer's text
    // copied to its other buffer moves the text's box, not the screen.
    TextureRegion area{0, 0, width, height};
    // The destination's drawn part counts as well, since old pixels there must be overwritten by
    // the source's transparent ones. With the source drawn from x 10 to 110 and the destination
    // from x 200 to 260, the copy spans x 10 to 260. If either part is unknown, the full shared
    // size is copied.
    if (from->drawn && to->drawn)
        area = gpu_renderer::intersect(area, gpu_renderer::bounding(*from->drawn, *to->drawn));
    if (area.width != 0 && area.height != 0) {
        gpu::CommandEncoder encoder = device_->create_command_encoder();
        encoder.copy_texture_to_texture({from->texture, {area.x, area.y, 0}},
                                        {to->texture, {area.x, area.y, 0}},
                                        {area.width, area.height, 1});
        const gpu::CommandBuffer commands = encoder.finish();
        queue_->submit(std::span(&commands, 1));
    }
    // Given the full shared size and not the trimmed area, because the destination now matches the
    // source over the whole of it, even where nothing had to be copied.
    gpu_renderer::note_copied(*to, from->drawn, {0, 0, width, height}, 0, 0);
    return ok_status();
}

Result<TextureHandle> GpuRenderer::copy_texture_region(TextureHandle source, TextureRegion region) {
    if (region.width == 0 || region.height == 0) return error_of(errors::kZeroSizeCopy);
    const TextureRecord* from = table_.plain(source);
    if (from == nullptr) return error_of(errors::kCopySourceNotFound);
    VELTO_TRY(check_region(region, {from->width, from->height}));
    if (!copyable(from->format, render_target_format())) {
        return make_error("Cannot copy between textures whose pixel formats differ");
    }
    // Taken out of the record now, because create_render_target adds a record to the same table
    // and `from` is not used after that.
    const gpu::Texture from_texture = from->texture;
    const std::optional<TextureRegion> from_drawn = from->drawn;
    const TextureHandle id =
        create_render_target(region.width, region.height, "copy_texture_region_dst");
    gpu::CommandEncoder encoder = device_->create_command_encoder();
    encoder.copy_texture_to_texture({from_texture, {region.x, region.y, 0}},
                                    {table_.plain(id)->texture}, {region.width, region.height, 1});
    const gpu::CommandBuffer commands = encoder.finish();
    queue_->submit(std::span(&commands, 1));
    // The region's origin becomes 0, 0 in the new texture, so the source's drawn part has to be
    // carried over with that shift.
    gpu_renderer::note_copied(*table_.plain(id), from_drawn, region, 0, 0);
    return id;
}

}  // namespace velto::gfx
