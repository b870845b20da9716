/*
 * Turns the queued items of a frame into an ordered list of screen draws plus shared vertex and
 * index lists. Textured items become quads that gather in an open range; a change of texture,
 * blend flag or shader key closes that range, and a clear, tile map or wrapped layer first flushes
 * the closed ranges as one batch, so the queued order is kept. The builder holds its vectors
 * between frames, which makes each result valid only until the next `build`. The two parameter
 * functions pack draw settings into fixed slots of a float array.
 */
#include "veltogfx/gpu_renderer/present_list.hpp"

#include <algorithm>

namespace velto::gfx::gpu_renderer {
namespace {

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// A missing region stays missing instead of turning into an empty rectangle, leaving that case to
// `build_textured_quads`.
std::optional<SourceRect> source_rect(const std::optional<TextureRegion>& region) {
    if (!region) return std::nullopt;
    return SourceRect{static_cast<std::int32_t>(region->x), static_cast<std::int32_t>(region->y),
                      region->width, region->height};
}

// Corners run top left, top right, bottom left, bottom right. `rect_corners` uses the same order,
// so position and texture coordinate pair up by index.
constexpr Corners kUnitCorners{Point{0, 0}, Point{1, 0}, Point{0, 1}, Point{1, 1}};

Corners rect_corners(float x, float y, float width, float height) {
    return {Point{x, y}, Point{x + width, y}, Point{x, y + height}, Point{x + width, y + height}};
}

// Blending a transparent black texel changes nothing, so a blended draw of a texture at its own
// scale needs to cover only the part that holds anything (a layer that was never drawn on, the
// area a few shapes touched). Without such a part the quad keeps its place but has no area: the
// frame's ranges and index counts stay those of the queued items. Shaders may make something of
// transparent texels, so drawn with one the quad stays whole.
void cover_drawn_part(const TextureRecord& record, const present_item::Texture& item,
                      std::optional<TextureRegion>& source, Corners& corners) {
    // Without blending, transparent texels overwrite what lies below and must be drawn; without a
    // recorded area nothing is known to be blank.
    if (!record.drawn || !record.blend) return;
    const TextureRegion whole{0, 0, record.width, record.height};
    const TextureRegion from = item.source.value_or(whole);
    // Trimming works in whole texels, so the source must lie fully inside the texture and be drawn
    // at its own size.
    if (intersect(from, whole) != from || from.width != item.destination.width ||
        from.height != item.destination.height) {
        return;
    }
    const auto x = static_cast<float>(item.destination.x);
    const auto y = static_cast<float>(item.destination.y);
    const TextureRegion part = intersect(from, *record.drawn);
    if (part.width == 0 || part.height == 0) {
        corners = rect_corners(x, y, 0.0f, 0.0f);
        return;
    }
    // Source and corners shrink together, or the picture would be stretched. For a whole texture
    // drawn at (5, 5) whose used part is 50 x 40 at (10, 20), the quad spans x 15 to 65 and y 25
    // to 65.
    source = part;
    corners = rect_corners(x + static_cast<float>(part.x - from.x),
                           y + static_cast<float>(part.y - from.y), static_cast<float>(part.width),
                           static_cast<float>(part.height));
}

}  // namespace

// Slots are fixed positions, so moving one means changing every reader of the array. Sixteen
// single values are followed by the animation table: 16 + 6 x 8 = 64 floats, which fills the array
// exactly.
ParamArray tilemap_params(const TileMapDraw& draw) {
    ParamArray p{};
    p[0] = static_cast<float>(draw.scroll_x);
    p[1] = static_cast<float>(draw.scroll_y);
    p[2] = static_cast<float>(draw.tile_width);
    p[3] = static_cast<float>(draw.tile_height);
    p[4] = static_cast<float>(draw.map_width);
    p[5] = static_cast<float>(draw.map_height);
    p[6] = static_cast<float>(draw.tileset_width);
    p[7] = static_cast<float>(draw.tileset_height);
    p[8] = static_cast<float>(draw.time_ms);
    // Only complete groups of eight count: 20 floats give 2 groups, and 80 floats are held to 6.
    const std::size_t groups = std::min(draw.animations.size() / 8, kMaxTileAnimations);
    p[9] = static_cast<float>(groups);
    p[10] = static_cast<float>(draw.destination.x);
    p[11] = static_cast<float>(draw.destination.y);
    p[12] = static_cast<float>(draw.destination.width);
    p[13] = static_cast<float>(draw.destination.height);
    p[14] = draw.wrap_x ? 1.0f : 0.0f;
    p[15] = draw.wrap_y ? 1.0f : 0.0f;
    // The same limit in floats keeps the copy inside the array. With 20 floats all are copied, but
    // the count in slot 9 covers just the first 16.
    const std::size_t table = std::min(draw.animations.size(), kMaxTileAnimations * 8);
    std::copy_n(draw.animations.begin(), table, p.begin() + 16);
    return p;
}

// Slots 9 and up stay zero. Alpha is scaled to 0 to 1, so 51 becomes 0.2.
ParamArray layer_wrap_params(const present_item::LayerWrap& item, std::uint8_t alpha) {
    ParamArray p{};
    p[0] = static_cast<float>(item.scroll_x);
    p[1] = static_cast<float>(item.scroll_y);
    p[2] = static_cast<float>(item.texture_width);
    p[3] = static_cast<float>(item.texture_height);
    p[4] = static_cast<float>(item.destination_width);
    p[5] = static_cast<float>(item.destination_height);
    p[6] = item.wrap_x ? 1.0f : 0.0f;
    p[7] = item.wrap_y ? 1.0f : 0.0f;
    p[8] = static_cast<float>(alpha) / 255.0f;
    return p;
}

// For A, A, B, clear, A, each one quad, the draws are a batch with A at index 0 (12 indices) and B
// at 12 (6 indices), then the clear, then a batch with A at 18.
const ScreenFrame& ScreenDrawBuilder::build(std::span<const PresentItem> items, Size logical,
                                            const TextureTable& table, const ShaderKeys& keys,
                                            bool cover_drawn_parts) {
    out_.vertices.clear();
    out_.indices.clear();
    out_.draws.clear();
    open_.reset();
    closed_.clear();
    table_ = &table;
    logical_ = logical;
    // An id without a shader is dropped, so plain draws of different sprites can still share a
    // range.
    auto sprite_key = [&](std::optional<std::uint16_t> sprite) -> std::optional<std::uint16_t> {
        if (sprite && keys.sprite_has_shader && keys.sprite_has_shader(*sprite)) return sprite;
        return std::nullopt;
    };
    for (const PresentItem& item : items) {
        std::visit(
            Overloaded{
                [&](const present_item::Texture& t) {
                    std::optional<std::uint8_t> layer;
                    if (t.layer && keys.layer_has_shader && keys.layer_has_shader(*t.layer)) {
                        layer = t.layer;
                    }
                    const std::optional<std::uint16_t> sprite = sprite_key(t.sprite);
                    std::optional<TextureRegion> source = t.source;
                    Corners corners = rect_corners(static_cast<float>(t.destination.x),
                                                   static_cast<float>(t.destination.y),
                                                   static_cast<float>(t.destination.width),
                                                   static_cast<float>(t.destination.height));
                    // Textures without a plain record, and those drawn with a shader, keep their
                    // full quad.
                    if (const TextureRecord* record = table.plain(t.texture);
                        cover_drawn_parts && record != nullptr && !layer && !sprite) {
                        cover_drawn_part(*record, t, source, corners);
                    }
                    add_quads(t.texture, source, corners, kUnitCorners, layer, sprite);
                },
                [&](const present_item::TextureQuad& t) {
                    add_quads(t.texture, t.source, t.corners, t.texture_coords, std::nullopt,
                              sprite_key(t.sprite));
                },
                [&](const present_item::Clear& c) {
                    flush_batch();
                    out_.draws.emplace_back(c);
                },
                [&](const present_item::TileMap& m) {
                    flush_batch();
                    out_.draws.emplace_back(m);
                },
                [&](const present_item::LayerWrap& w) {
                    flush_batch();
                    out_.draws.emplace_back(w);
                },
            },
            item);
    }
    // Without this last flush, quads queued after the final clear or map would never be drawn.
    flush_batch();
    return out_;
}

void ScreenDrawBuilder::close_range() {
    if (open_ && open_->index_count > 0) closed_.push_back(*open_);
    open_.reset();
}

// With nothing closed no batch is added, so two clears in a row stay next to each other.
void ScreenDrawBuilder::flush_batch() {
    close_range();
    if (closed_.empty()) return;
    out_.draws.emplace_back(screen_draw::Batch{closed_});
    closed_.clear();
}

// One item may yield several quads, and each is tested against the open range by itself. Only
// neighbors merge; joining equal textures further apart would change what covers what.
void ScreenDrawBuilder::add_quads(TextureHandle texture, const std::optional<TextureRegion>& source,
                                  const Corners& corners, const Corners& texture_coords,
                                  std::optional<std::uint8_t> layer,
                                  std::optional<std::uint16_t> sprite) {
    quads_.clear();
    build_textured_quads(texture, source_rect(source), corners, texture_coords, logical_.width,
                         logical_.height, *table_, quads_);
    for (const TexturedQuad& quad : quads_) {
        if (open_ && (open_->texture != quad.texture || open_->blend != quad.blend ||
                      open_->sprite != sprite || open_->layer != layer)) {
            close_range();
        }
        if (!open_) {
            open_ = DrawRange{
                quad.texture, static_cast<std::uint32_t>(out_.indices.size()), 0, layer, sprite,
                quad.blend};
        }
        // Must be read before the insert, as it is the index of this quad's first vertex. For the
        // second quad n is 4, giving 4, 6, 5 and 5, 6, 7: two triangles that share the diagonal
        // from top right to bottom left.
        const auto n = static_cast<std::uint32_t>(out_.vertices.size());
        out_.vertices.insert(out_.vertices.end(), quad.vertices.begin(), quad.vertices.end());
        out_.indices.insert(out_.indices.end(), {n, n + 2, n + 1, n + 1, n + 2, n + 3});
        open_->index_count += 6;
    }
}

}  // namespace velto::gfx::gpu_renderer
