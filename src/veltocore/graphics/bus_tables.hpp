// The tables that the graphics bus keeps on the interpreter side, so that builtins and statements
// get their answers without waiting for the engine: the mobile flag, the names of loaded images
// with their frame counts, the tile maps and scroll offsets by layer, and the current points of
// registered mutations. Each table has its own lock, held for one operation; the one nesting is
// tile maps before scroll offsets (the tile under a screen position).
//
// Image names are compared exactly; the statements upper-case them before they get here.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "veltobase/result.hpp"
#include "veltocore/value/value.hpp"

namespace velto::core {

// An animated tile of a map: the cells holding base_tile show the frames in turn.
struct TileAnimation {
    std::int32_t base_tile = 0;
    std::vector<std::int32_t> frames;
    std::uint32_t frame_time = 200;  // milliseconds per frame
    std::optional<std::string> name;
    bool operator==(const TileAnimation&) const = default;
};

// One tile map as CREATE MAP read it: sizes, the selected tile layers (rows of stored tile
// numbers, 0 for an empty cell; rows keep the lengths the file gave them), the merged metadata
// rows, the animations and the tileset path as the file wrote it.
struct TileMapData {
    std::uint32_t width = 0;  // in tiles
    std::uint32_t height = 0;
    std::uint32_t tile_width = 0;  // in pixels
    std::uint32_t tile_height = 0;
    std::vector<std::vector<std::vector<std::int32_t>>> tile_grids;
    std::vector<std::vector<std::string>> meta;
    std::vector<TileAnimation> animations;
    std::optional<std::string> tileset;
};

// A cell that has a tile or metadata (FOR MAPDATA).
struct MapCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t tile = -1;           // -1: no tile in the first tile layer
    std::optional<std::string> meta;  // none when the cell has no metadata text
};

struct TilePosition {
    std::int32_t column = 0;
    std::int32_t row = 0;
    bool operator==(const TilePosition&) const = default;
};

struct ScrollOffset {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ScrollOffset&) const = default;
};

class GraphicsBusTables {
  public:
    // ---- device
    [[nodiscard]] bool is_mobile() const { return mobile_.load(std::memory_order_relaxed); }
    void set_mobile(bool mobile) { mobile_.store(mobile, std::memory_order_relaxed); }

    // ---- loaded images
    void register_resource(std::string_view name);
    [[nodiscard]] bool resource_exists(std::string_view name) const;
    void set_frame_count(std::string_view name, std::uint32_t count);
    // 1 for a name without a recorded count.
    [[nodiscard]] std::uint32_t frame_count(std::string_view name) const;
    // FREE IMAGE: the name leaves both tables.
    void forget_image(std::string_view name);

    // ---- tile maps and scroll offsets
    // Replaces the layer's map.
    void store_map(std::uint8_t layer, TileMapData map);
    // Width and height in tiles.
    [[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> map_size(
        std::uint8_t layer) const;
    // The stored tile number of the cell in tile layer `index`; none outside the map.
    [[nodiscard]] std::optional<std::int32_t> map_tile(std::uint8_t layer, std::int32_t column,
                                                       std::int32_t row, std::uint64_t index) const;
    [[nodiscard]] std::optional<std::string> map_meta(std::uint8_t layer, std::int32_t column,
                                                      std::int32_t row) const;
    // Cells of the rectangle clipped to the map that hold a tile or metadata, row by row.
    [[nodiscard]] Result<std::vector<MapCell>> map_cells_in_range(std::uint8_t layer,
                                                                  std::int32_t x1, std::int32_t y1,
                                                                  std::int32_t x2,
                                                                  std::int32_t y2) const;
    // The tile under a screen position (the layer's scroll offset added) or a world position;
    // none without a map or with a zero tile size.
    [[nodiscard]] std::optional<TilePosition> screen_to_tile(std::uint8_t layer, std::int32_t x,
                                                             std::int32_t y) const;
    [[nodiscard]] std::optional<TilePosition> world_to_tile(std::uint8_t layer, std::int32_t x,
                                                            std::int32_t y) const;
    // The last offset SET SCROLL gave the layer; (0, 0) before any.
    [[nodiscard]] ScrollOffset scroll(std::uint8_t layer) const;
    void cache_scroll(std::uint8_t layer, std::int32_t x, std::int32_t y);

    // ---- mutations the engine animates
    void set_mutation_points(std::string_view name, std::vector<Point2I> points);
    [[nodiscard]] std::optional<std::vector<Point2I>> mutation_points(std::string_view name) const;
    [[nodiscard]] std::optional<Point2I> mutation_point(std::string_view name,
                                                        std::uint64_t index) const;

  private:
    std::optional<TilePosition> to_tile(std::uint8_t layer, std::int32_t x, std::int32_t y,
                                        bool scrolled) const;

    std::atomic<bool> mobile_{false};
    mutable std::shared_mutex names_lock_;
    std::set<std::string, std::less<>> loaded_names_;
    mutable std::shared_mutex frames_lock_;
    std::map<std::string, std::uint32_t, std::less<>> frame_counts_;
    mutable std::shared_mutex maps_lock_;  // before scroll_lock_
    std::map<std::uint8_t, TileMapData> tile_maps_;
    mutable std::shared_mutex scroll_lock_;
    std::map<std::uint8_t, ScrollOffset> scroll_offsets_;
    mutable std::shared_mutex mutations_lock_;
    std::unordered_map<std::string, std::vector<Point2I>, TextHash, std::equal_to<>> mutations_;
};

}  // namespace velto::core
