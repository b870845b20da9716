// The renderer's textures: plain GPU textures and images too large for one, held as pieces, all
// under handles from one counter. Also the pending releases, carried out at the next flush so
// that no texture dies while a frame that draws it is being recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "veltogfx/gpu/handles.hpp"
#include "veltogfx/gpu/types.hpp"
#include "veltogfx/renderer/renderer_types.hpp"

namespace velto::gfx::gpu_renderer {

struct TextureRecord {
    gpu::Texture texture{};
    gpu::TextureView view{};
    // Made together the first time the texture is drawn.
    std::optional<gpu::Buffer> alpha_uniform{};  // alpha / 255, then three zeros
    std::optional<gpu::BindGroup> blend_bind_group{};
    std::optional<gpu::BindGroup> noblend_bind_group{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool blend = true;
    std::uint8_t alpha = 255;
    gpu::TextureFormat format = gpu::TextureFormat::rgba8unorm;
    bool render_target = false;  // can be drawn into
    // Every texel outside this rectangle is transparent black (0, 0, 0, 0); unset when that is
    // not known. An empty rectangle: the whole texture is transparent.
    std::optional<TextureRegion> drawn{};
    // Advanced by every write to the texels (the note_* calls below), so that a picture made
    // from this texture (a tile map's cache) knows when it is stale.
    std::uint64_t contents_stamp = 0;
};

// Keeping `drawn` true: writes that may leave anything but transparent black in `area`, writes
// whose effect is not known, and a clear to transparent black. Every write to a texture's texels
// goes through one of these; each also advances `contents_stamp`.
void note_drawn(TextureRecord& record, TextureRegion area);
void note_unknown(TextureRecord& record);
void note_blank(TextureRecord& record);
// The texels of `area` copied from `source` (whose `drawn` is `from`) to (x, y) of `record`.
void note_copied(TextureRecord& record, const std::optional<TextureRegion>& from,
                 TextureRegion area, std::uint32_t x, std::uint32_t y);
// The smallest rectangle of a width x height RGBA image outside which every texel is transparent
// black; empty when the whole image is.
[[nodiscard]] TextureRegion visible_part(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                         std::uint32_t height);
// The common part of two rectangles; empty (0 x 0) when they do not meet.
[[nodiscard]] TextureRegion intersect(TextureRegion a, TextureRegion b);
// The smallest rectangle holding both; an empty one adds nothing.
[[nodiscard]] TextureRegion bounding(TextureRegion a, TextureRegion b);

struct TexturePiece {
    TextureHandle id{};  // a plain texture of the table
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

// Pieces in row-major order, top row first.
struct SplitTextureRecord {
    std::vector<TexturePiece> pieces{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool blend = true;
    std::uint8_t alpha = 255;
};

struct TextureTable {
    std::unordered_map<TextureHandle, TextureRecord> textures;
    std::unordered_map<TextureHandle, SplitTextureRecord> split_textures;
    std::uint64_t next_texture_id = 1;
    std::vector<TextureHandle> pending_frees;
    std::vector<TextureHandle> pending_split_frees;

    [[nodiscard]] TextureHandle take_id() { return TextureHandle{next_texture_id++}; }
    [[nodiscard]] TextureRecord* plain(TextureHandle id);
    [[nodiscard]] const TextureRecord* plain(TextureHandle id) const;
    [[nodiscard]] SplitTextureRecord* split(TextureHandle id);
    [[nodiscard]] const SplitTextureRecord* split(TextureHandle id) const;
};

// The rectangle of each piece of a width x height image cut into pieces of at most
// `max_edge` texels a side, in row-major order (ids not yet set).
[[nodiscard]] std::vector<TexturePiece> split_layout(std::uint32_t width, std::uint32_t height,
                                                     std::uint32_t max_edge);

}  // namespace velto::gfx::gpu_renderer
