// The present list and its conversion: the items the graphics engine queues for one frame
// (clears, textures, texture regions, tile maps, wrapped layers) and the screen draws `present`
// makes of them, with every textured quad of the frame in one vertex and one index list and
// consecutive quads of one texture, blend flag and shader keys merged into one range. Pure CPU
// work on storage kept between frames.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "veltogfx/gpu_renderer/draw_batcher.hpp"
#include "veltogfx/gpu_renderer/texture_table.hpp"
#include "veltogfx/renderer/renderer_types.hpp"

namespace velto::gfx::gpu_renderer {

inline constexpr std::size_t kShaderParams = 64;
using ParamArray = std::array<float, kShaderParams>;

// At most this many tile animations act; further groups are ignored.
inline constexpr std::size_t kMaxTileAnimations = 6;

namespace present_item {
struct Clear {
    ColorF color;  // the queued bytes / 255
    bool operator==(const Clear&) const = default;
};
struct Texture {
    std::optional<std::uint8_t> layer;
    std::optional<std::uint16_t> sprite;
    std::optional<TextureRegion> source;
    TextureHandle texture;
    DestRect destination;
};
struct TextureQuad {
    std::optional<std::uint16_t> sprite;
    std::optional<TextureRegion> source;
    TextureHandle texture;
    Corners corners;
    Corners texture_coords;
};
struct TileMap {
    std::optional<std::uint8_t> layer;
    TextureHandle tileset;
    TextureHandle map;
    DestRect destination;
    ParamArray params;
};
struct LayerWrap {
    bool wrap_x = false;
    bool wrap_y = false;
    std::optional<std::uint8_t> layer;
    std::uint32_t texture_width = 0, texture_height = 0;
    std::int32_t scroll_x = 0, scroll_y = 0;
    std::uint32_t destination_width = 0, destination_height = 0;
    TextureHandle texture;
};
}  // namespace present_item

using PresentItem =
    std::variant<present_item::Clear, present_item::Texture, present_item::TextureQuad,
                 present_item::TileMap, present_item::LayerWrap>;

// One indexed draw of the frame's screen geometry. `layer` and `sprite` are set only when that
// layer or sprite had a shader instance when the frame was converted.
struct DrawRange {
    TextureHandle texture;
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
    std::optional<std::uint8_t> layer;
    std::optional<std::uint16_t> sprite;
    bool blend = true;
    bool operator==(const DrawRange&) const = default;
};

namespace screen_draw {
struct Batch {
    std::vector<DrawRange> ranges;
};
}  // namespace screen_draw

using ScreenDraw = std::variant<present_item::Clear, screen_draw::Batch, present_item::TileMap,
                                present_item::LayerWrap>;

// The 64 parameters of a tile-map draw: scroll, tile and map sizes, time, the animation count
// and table (groups of eight floats, at most six), destination and wrap flags.
[[nodiscard]] ParamArray tilemap_params(const TileMapDraw& draw);

// The 64 parameters of a wrapped-layer draw with the layer's alpha (0 to 255).
[[nodiscard]] ParamArray layer_wrap_params(const present_item::LayerWrap& item, std::uint8_t alpha);

struct ScreenFrame {
    std::vector<TexturedVertex> vertices;
    std::vector<std::uint32_t> indices;  // 32 bits, so a frame may exceed 65,536 vertices
    std::vector<ScreenDraw> draws;
};

// Which sprites and layers have a shader instance right now.
struct ShaderKeys {
    std::function<bool(std::uint16_t)> sprite_has_shader;
    std::function<bool(std::uint8_t)> layer_has_shader;
};

class ScreenDrawBuilder {
  public:
    // Converts `items` for a logical screen of `logical` size; valid until the next call. With
    // `cover_drawn_parts` (for a screen shown at a whole-number scale, where shrinking a quad
    // cannot move a sampled texel), a blended texture drawn at its own size covers only the part
    // of it that may hold anything but transparent black (`TextureRecord::drawn`).
    const ScreenFrame& build(std::span<const PresentItem> items, Size logical,
                             const TextureTable& table, const ShaderKeys& keys,
                             bool cover_drawn_parts = false);
    [[nodiscard]] const ScreenFrame& frame() const { return out_; }

  private:
    void close_range();
    void flush_batch();
    void add_quads(TextureHandle texture, const std::optional<TextureRegion>& source,
                   const Corners& corners, const Corners& texture_coords,
                   std::optional<std::uint8_t> layer, std::optional<std::uint16_t> sprite);

    ScreenFrame out_;
    std::vector<TexturedQuad> quads_;
    std::optional<DrawRange> open_;
    std::vector<DrawRange> closed_;
    const TextureTable* table_ = nullptr;
    Size logical_;
};

}  // namespace velto::gfx::gpu_renderer
