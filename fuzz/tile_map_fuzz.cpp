// Fuzzes the tile-map file reader: any text gives a map within the cell caps or an error text,
// never a crash or an unbounded allocation.
#include <cstdint>
#include <string_view>

#include "veltocore/graphics/tile_map_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto::core;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::optional<std::uint32_t> index : {std::optional<std::uint32_t>{}, {0u}, {1u}}) {
        const auto map = read_tile_map("fuzz.json", text, index);
        if (!map.ok()) continue;
        if (std::uint64_t{map->width} * map->height > kMaxMapCells) __builtin_trap();
        if (index && map->tile_grids.size() > 1) __builtin_trap();
        if (!map->meta.empty() && map->meta.size() != map->height) __builtin_trap();
    }
    return 0;
}
