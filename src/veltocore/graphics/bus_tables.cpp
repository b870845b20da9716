/*
 * Answers lookups from in-memory tables guarded by shared mutexes. Setters take a table's lock
 * exclusively and replace a whole entry, while lookups take it shared and return copies, so no
 * reference outlives the lock. A missing key is an ordinary result: an empty optional, an empty
 * list or a default such as one frame or a zero offset. Tile lookups by position go through
 * to_tile, which reads the map and, for screen positions, the scroll offset in one call.
 */
#include "veltocore/graphics/bus_tables.hpp"

#include <algorithm>
#include <mutex>

namespace velto::core {
namespace {

// Signed overflow is undefined in C++, so the sum is made in unsigned arithmetic and wraps:
// 2147483647 + 1 gives -2147483648.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Division truncating toward zero in 64 bits, so that a tile size above the signed range stays
// positive; the quotient is never larger than the position.
std::int32_t divide(std::int32_t position, std::uint32_t size) {
    // The size must not be zero, which to_tile checks first. With size 16, position 40 gives 2, -1
    // gives 0 and -17 gives -1.
    return static_cast<std::int32_t>(std::int64_t{position} / std::int64_t{size});
}

}  // namespace

void GraphicsBusTables::register_resource(std::string_view name) {
    std::unique_lock lock(names_lock_);
    loaded_names_.emplace(name);
}

bool GraphicsBusTables::resource_exists(std::string_view name) const {
    std::shared_lock lock(names_lock_);
    return loaded_names_.contains(name);
}

void GraphicsBusTables::set_frame_count(std::string_view name, std::uint32_t count) {
    std::unique_lock lock(frames_lock_);
    // A count can be recorded for a name that was never registered, since the two tables are
    // independent. A recorded 0 is returned as 0; the default of 1 applies only to absent names.
    frame_counts_.insert_or_assign(std::string(name), count);
}

std::uint32_t GraphicsBusTables::frame_count(std::string_view name) const {
    std::shared_lock lock(frames_lock_);
    const auto found = frame_counts_.find(name);
    return found == frame_counts_.end() ? 1 : found->second;
}

void GraphicsBusTables::forget_image(std::string_view name) {
    {
        // The inner block releases the names lock before the frames lock is taken, so the two are
        // never nested here. In between, another thread can find the name gone while its count is
        // still recorded.
        std::unique_lock lock(names_lock_);
        if (const auto found = loaded_names_.find(name); found != loaded_names_.end())
            loaded_names_.erase(found);
    }
    std::unique_lock lock(frames_lock_);
    if (const auto found = frame_counts_.find(name); found != frame_counts_.end())
        frame_counts_.erase(found);
}

void GraphicsBusTables::store_map(std::uint8_t layer, TileMapData map) {
    std::unique_lock lock(maps_lock_);
    // Only the map entry is replaced; a scroll offset cached for the layer stays in force for the
    // new map.
    tile_maps_.insert_or_assign(layer, std::move(map));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> GraphicsBusTables::map_size(
    std::uint8_t layer) const {
    std::shared_lock lock(maps_lock_);
    const auto found = tile_maps_.find(layer);
    if (found == tile_maps_.end()) return std::nullopt;
    return std::pair{found->second.width, found->second.height};
}

std::optional<std::int32_t> GraphicsBusTables::map_tile(std::uint8_t layer, std::int32_t column,
                                                        std::int32_t row,
                                                        std::uint64_t index) const {
    if (column < 0 || row < 0) return std::nullopt;
    std::shared_lock lock(maps_lock_);
    const auto found = tile_maps_.find(layer);
    if (found == tile_maps_.end() || index >= found->second.tile_grids.size()) return std::nullopt;
    const auto& rows = found->second.tile_grids[index];
    // Bounds come from the stored rows, not from width and height, because rows may differ in
    // length. With width 10 and a row of 7 cells, column 8 gives none.
    if (static_cast<std::size_t>(row) >= rows.size()) return std::nullopt;
    const auto& cells = rows[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= cells.size()) return std::nullopt;
    return cells[static_cast<std::size_t>(column)];
}

std::optional<std::string> GraphicsBusTables::map_meta(std::uint8_t layer, std::int32_t column,
                                                       std::int32_t row) const {
    if (column < 0 || row < 0) return std::nullopt;
    std::shared_lock lock(maps_lock_);
    const auto found = tile_maps_.find(layer);
    if (found == tile_maps_.end()) return std::nullopt;
    const auto& rows = found->second.meta;
    if (static_cast<std::size_t>(row) >= rows.size()) return std::nullopt;
    const auto& cells = rows[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= cells.size()) return std::nullopt;
    // A cell that exists without text gives an empty string here, while map_cells_in_range leaves
    // its meta unset.
    return cells[static_cast<std::size_t>(column)];
}

Result<std::vector<MapCell>> GraphicsBusTables::map_cells_in_range(std::uint8_t layer,
                                                                   std::int32_t x1, std::int32_t y1,
                                                                   std::int32_t x2,
                                                                   std::int32_t y2) const {
    std::shared_lock lock(maps_lock_);
    const auto found = tile_maps_.find(layer);
    std::vector<MapCell> out;
    if (found == tile_maps_.end()) return out;
    const TileMapData& map = found->second;
    // The corners may come in either order. With x1 = 5, x2 = -3 and width 4, left becomes 0 and
    // right becomes 3.
    const std::int64_t left = std::max(std::min(x1, x2), 0);
    // In 64 bits a width above the signed range stays positive, and a width of 0 gives right = -1,
    // so the loop does not run.
    const std::int64_t right =
        std::min<std::int64_t>(std::max(x1, x2), std::int64_t{map.width} - 1);
    const std::int64_t top = std::max(std::min(y1, y2), 0);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::max(y1, y2), std::int64_t{map.height} - 1);
    for (std::int64_t y = top; y <= bottom; ++y) {
        for (std::int64_t x = left; x <= right; ++x) {
            // The tile stays -1 when the map has no tile layer or the first layer's row is too
            // short to reach this cell.
            MapCell cell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), -1, {}};
            if (!map.tile_grids.empty()) {
                const auto& rows = map.tile_grids.front();
                if (static_cast<std::size_t>(y) < rows.size() &&
                    static_cast<std::size_t>(x) < rows[static_cast<std::size_t>(y)].size())
                    cell.tile = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            }
            if (static_cast<std::size_t>(y) < map.meta.size() &&
                static_cast<std::size_t>(x) < map.meta[static_cast<std::size_t>(y)].size()) {
                const std::string& text =
                    map.meta[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                if (!text.empty()) cell.meta = text;
            }
            if (cell.tile >= 0 || cell.meta) out.push_back(std::move(cell));
        }
    }
    return out;
}

std::optional<TilePosition> GraphicsBusTables::to_tile(std::uint8_t layer, std::int32_t x,
                                                       std::int32_t y, bool scrolled) const {
    std::shared_lock lock(maps_lock_);
    const auto found = tile_maps_.find(layer);
    if (found == tile_maps_.end()) return std::nullopt;
    const TileMapData& map = found->second;
    // Guards both divisions below against a zero divisor.
    if (map.tile_width == 0 || map.tile_height == 0) return std::nullopt;
    ScrollOffset offset;
    // scroll takes scroll_lock_ inside maps_lock_. Code that took them in the opposite order could
    // deadlock with this.
    if (scrolled) offset = scroll(layer);  // taken while the maps are still locked
    // With x = 10, a scroll offset of 30 and 16-pixel tiles, the screen column is 40 / 16 = 2;
    // unscrolled, it is 10 / 16 = 0.
    return TilePosition{divide(wrapping_add(x, offset.x), map.tile_width),
                        divide(wrapping_add(y, offset.y), map.tile_height)};
}

std::optional<TilePosition> GraphicsBusTables::screen_to_tile(std::uint8_t layer, std::int32_t x,
                                                              std::int32_t y) const {
    return to_tile(layer, x, y, true);
}

std::optional<TilePosition> GraphicsBusTables::world_to_tile(std::uint8_t layer, std::int32_t x,
                                                             std::int32_t y) const {
    return to_tile(layer, x, y, false);
}

ScrollOffset GraphicsBusTables::scroll(std::uint8_t layer) const {
    std::shared_lock lock(scroll_lock_);
    const auto found = scroll_offsets_.find(layer);
    return found == scroll_offsets_.end() ? ScrollOffset{} : found->second;
}

// The layer needs no map, so an offset can be cached before store_map and is picked up by later
// screen lookups.
void GraphicsBusTables::cache_scroll(std::uint8_t layer, std::int32_t x, std::int32_t y) {
    std::unique_lock lock(scroll_lock_);
    scroll_offsets_.insert_or_assign(layer, ScrollOffset{x, y});
}

void GraphicsBusTables::set_mutation_points(std::string_view name, std::vector<Point2I> points) {
    std::unique_lock lock(mutations_lock_);
    mutations_.insert_or_assign(std::string(name), std::move(points));
}

// Copies the whole list under one lock, so the points belong to the same update. A name registered
// with no points gives an empty list, not none.
std::optional<std::vector<Point2I>> GraphicsBusTables::mutation_points(
    std::string_view name) const {
    std::shared_lock lock(mutations_lock_);
    const auto found = mutations_.find(name);
    if (found == mutations_.end()) return std::nullopt;
    return found->second;
}

std::optional<Point2I> GraphicsBusTables::mutation_point(std::string_view name,
                                                         std::uint64_t index) const {
    std::shared_lock lock(mutations_lock_);
    const auto found = mutations_.find(name);
    // The index is compared in 64 bits before it is narrowed. The list may have been replaced
    // since an earlier call, so a previously valid index can give none.
    if (found == mutations_.end() || index >= found->second.size()) return std::nullopt;
    return found->second[static_cast<std::size_t>(index)];
}

}  // namespace velto::core
