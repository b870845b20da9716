// The tile-map file CREATE MAP reads: a JSON document giving the map's size, tile size, tileset,
// tile and metadata layers and animated tiles. Wrong JSON types never fail, each field falls
// back to its default; only a text that is not JSON, a tile layer index beyond the file's tile
// layers, or a map too large to hold fails. Sizes come from the file, so every grid is bounded
// before it is built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"
#include "veltocore/graphics/bus_tables.hpp"

namespace velto::core {

// Cells a map may have (width x height), and all the grids of one map together may hold.
inline constexpr std::uint64_t kMaxMapCells = std::uint64_t{1} << 22;
inline constexpr std::uint64_t kMaxMapGridCells = std::uint64_t{1} << 24;

// The map with every tile layer of the file, or tile layer `tile_layer` alone. `file` names the
// file in the error and warning texts. A map the file gives no usable size (a width or height
// missing, 0, or not a whole number) has no tiles: that is no error, but a warning text is
// added to `warnings` when given.
[[nodiscard]] Result<TileMapData> read_tile_map(std::string_view file, std::string_view text,
                                                std::optional<std::uint32_t> tile_layer,
                                                std::vector<std::string>* warnings = nullptr);

}  // namespace velto::core
