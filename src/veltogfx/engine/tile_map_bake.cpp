// bake_tile_map: what a layer's tile map shows on screen, drawn into the layer itself.
#include <algorithm>
#include <cmath>
#include <limits>

#include "veltogfx/engine/commands.hpp"
#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx {
namespace {

// Draws the part of a layer's tile map that its scroll brings into view onto the layer's own draw
// target. bake_tile_map finds the target and the tile set, picks the current frame of each
// animation from the renderer's clock, and walks the visible cells. Each ShownTile says that cells
// holding `base` are drawn as `shown`. Tile values count from 1, and lower ones draw nothing.
struct ShownTile {
    std::int64_t base;
    std::int64_t shown;
};

// The milliseconds per animation frame that the map's speed gives, or 0 for each animation's
// own frame time.
std::uint64_t speed_step(float speed) {
    // Written as a negation so that NaN also gives 0.
    if (!(speed > 0.0f)) return 0;
    // Speed 8 gives 125 ms per frame. A speed above 1000 truncates to 0 and so also selects the
    // animations' own times.
    const double step = std::trunc(1000.0 / double(speed));
    // The cap comes before the cast, because converting a double too large for the integer type is
    // undefined.
    return step >= 4294967295.0 ? 4294967295u : static_cast<std::uint64_t>(step);
}

std::uint64_t now_ms(float frame_time_total) {
    const double ms = std::trunc(double(frame_time_total) * 1000.0);
    if (!(ms > 0.0)) return 0;
    return ms >= 4294967295.0 ? 4294967295u : static_cast<std::uint64_t>(ms);
}

std::vector<ShownTile> animated_tiles(const LayerTileMap& map, std::uint64_t now) {
    std::vector<ShownTile> shown;
    const std::uint64_t speed = speed_step(map.speed);
    for (const gfxproto::TileAnimation& animation : map.animations) {
        const std::uint64_t step = speed != 0 ? speed : animation.frame_time_ms;
        const std::uint64_t count = animation.frames.size();
        // A zero step or an empty frame list would make the remainder below divide by zero; such a
        // tile is drawn as itself.
        if (step == 0 || count == 0) continue;
        // With step 100 and 3 frames, 750 ms is 150 ms into the 300 ms cycle, which is frame 1.
        const std::uint64_t frame = (now % (step * count)) / step % count;
        shown.push_back({animation.base_tile, animation.frames[frame]});
    }
    return shown;
}

// ((value rem size) + size) rem size, with the remainder that keeps the dividend's sign.
std::int64_t wrapped(std::int64_t value, std::int64_t size) {
    // Brings negative values into range: -5 with size 16 gives 11. The size must not be 0.
    return ((value % size) + size) % size;
}

bool fits_i32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

void bake_tile_map(GfxEngine& engine, LayerId layer) {
    const LayerTileMap* found = engine.layers().tile_map(layer);
    if (found == nullptr) return;
    // Works on a copy, so nothing below depends on the layer manager's pointer staying valid.
    const LayerTileMap map = *found;
    // A tile with no width or height shows nothing and has no grid to walk.
    if (map.tile_width == 0 || map.tile_height == 0) return;
    LayerParams* params = engine.layers().params(layer);
    const std::int64_t scroll_x = params != nullptr ? params->scroll_x : 0;
    const std::int64_t scroll_y = params != nullptr ? params->scroll_y : 0;
    const std::optional<TextureHandle> target = engine.layers().draw_target(layer);
    if (!target) return;

    Renderer& renderer = engine.renderer();
    TextureStore& store = engine.textures();
    // The render target comes first because it holds what was drawn into the tile set's image; a
    // sprite texture is made only when neither exists.
    std::optional<TextureHandle> tileset = store.render_target(map.tileset);
    if (!tileset) tileset = store.sprite_texture(map.tileset);
    if (!tileset) tileset = store.ensure_sprite_texture(renderer, map.tileset);
    if (!tileset) return;
    const ImageData* image = store.image(map.tileset);
    // Signed 64-bit sizes keep the sums with negative scroll values from turning unsigned.
    const std::int64_t tile_w = map.tile_width;
    const std::int64_t tile_h = map.tile_height;
    // A tile set narrower than one tile still has one column.
    const std::int64_t columns =
        std::max<std::int64_t>(1, (image != nullptr ? image->width : tile_w) / tile_w);

    const std::vector<ShownTile> animations =
        animated_tiles(map, now_ms(renderer.frame_time_total()));

    // Rounds down, where integer division would round towards zero. Scroll -5 with tiles 16 wide
    // starts at column -1 with offset 11, so that column is drawn at x = -11 and shows its last 5
    // pixels.
    const auto first_column = static_cast<std::int64_t>(std::floor(double(scroll_x) / tile_w));
    const auto first_row = static_cast<std::int64_t>(std::floor(double(scroll_y) / tile_h));
    const std::int64_t x_offset = wrapped(scroll_x, tile_w);
    const std::int64_t y_offset = wrapped(scroll_y, tile_h);
    // Cells beyond the target would draw nothing, so a screen larger than the layer costs no
    // more than the layer.
    const Size target_size = renderer.texture_info(*target).value_or(Size{});
    const std::int64_t visible_w = std::min(engine.screen_width(), target_size.width);
    const std::int64_t visible_h = std::min(engine.screen_height(), target_size.height);
    // One extra cell makes up for the rounded division, the other for the offset. For 100 pixels,
    // tiles of 16 and offset 15, 7 columns would end at 97 and miss the last pixels; 8 reach 113.
    const std::int64_t column_count = visible_w / tile_w + 2;
    const std::int64_t row_count = visible_h / tile_h + 2;
    const std::int64_t map_w = map.width;
    const std::int64_t map_h = map.height;

    (void)renderer.draw_to_texture(*target, [&](Canvas& canvas) {
        for (std::int64_t r = 0; r < row_count; ++r) {
            std::int64_t row = first_row + r;
            // Wrapping comes before the bounds test, so a wrapping map repeats, while cells
            // outside one that does not wrap are left as they were. The size test avoids a
            // remainder by zero.
            if (map.wrap_y && map_h > 0) row = wrapped(row, map_h);
            if (row < 0 || row >= map_h) continue;
            for (std::int64_t c = 0; c < column_count; ++c) {
                std::int64_t column = first_column + c;
                if (map.wrap_x && map_w > 0) column = wrapped(column, map_w);
                if (column < 0 || column >= map_w) continue;
                const auto index = static_cast<std::uint64_t>(column + map_w * row);
                // The tile list may be shorter than width times height; the cells it lacks stay
                // undrawn.
                if (index >= map.tiles.size()) continue;
                std::int64_t value = map.tiles[index];
                if (value < 1) continue;
                // The first animation for a tile wins, and the tile it shows is not looked up
                // again, so animations do not chain.
                for (const ShownTile& tile : animations) {
                    if (tile.base == value) {
                        value = tile.shown;
                        break;
                    }
                }
                // Tested again because an animation frame may itself be an empty tile.
                if (value < 1) continue;
                // With 4 columns of 16 x 16 tiles, value 6 is the tile at index 5, in column 1 of
                // row 1, at (16, 16).
                const std::int64_t source_x = tile_w * ((value - 1) % columns);
                const std::int64_t source_y = tile_h * ((value - 1) / columns);
                // The position comes from the loop counter, not from the wrapped column, so
                // repeated cells land side by side.
                const std::int64_t x = c * tile_w - x_offset;
                const std::int64_t y = r * tile_h - y_offset;
                if (!fits_i32(source_x) || !fits_i32(source_y) || !fits_i32(x) || !fits_i32(y))
                    continue;
                canvas.draw_texture(
                    *tileset,
                    SourceRect{std::int32_t(source_x), std::int32_t(source_y), map.tile_width,
                               map.tile_height},
                    DestRect{std::int32_t(x), std::int32_t(y), map.tile_width, map.tile_height});
            }
        }
    });
    // The shift is now part of the drawn pixels, so a scroll left in place would count twice. The
    // early returns above leave it unchanged.
    if (params != nullptr) {
        params->scroll_x = 0;
        params->scroll_y = 0;
    }
}

}  // namespace velto::gfx
