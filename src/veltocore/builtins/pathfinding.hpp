// Grid search for the AI family: a two-dimensional BASIC array read as cells (0 walkable,
// anything else blocked), A* with eight neighbours, Bresenham line of sight, flood-fill counting
// and the four orthogonal neighbours of a cell.
//
// The searches that grow with the grid (A* and flood fill) refuse grids of more than
// `kMaxSearchCells` cells, so one call is bounded in time and memory; the line and neighbour
// queries read single cells and accept any grid.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "veltocore/value/value.hpp"

namespace velto::core {

// 1024 x 1024: a few hundred milliseconds and some tens of megabytes at worst.
inline constexpr std::uint64_t kMaxSearchCells = std::uint64_t{1} << 20;

struct GridCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const GridCell&) const = default;
};

// Truncated toward zero and saturated to 32 bits, NaN giving 0: how grid cells and fill values
// are read.
[[nodiscard]] std::int32_t saturating_f64_to_i32(double value);

// The first two components of a value as a cell: each rounded half away from zero and
// saturated to 32 bits, NaN giving 0; a missing component is 0.
[[nodiscard]] GridCell cell_of(const Value& position);

// A private copy of the grid's cells converted to 32-bit integers (truncated, saturated).
struct Grid {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::int32_t> cells;  // row-major, y * width + x

    [[nodiscard]] bool contains(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
    [[nodiscard]] std::int32_t& at(std::int64_t x, std::int64_t y) {
        return cells[static_cast<std::size_t>(y * width + x)];
    }
    [[nodiscard]] std::int32_t at(std::int64_t x, std::int64_t y) const {
        return cells[static_cast<std::size_t>(y * width + x)];
    }
};

// The size of a grid value: an Array with exactly two dimensions (height, width) holding at
// least height x width elements; none for anything else.
struct GridSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    [[nodiscard]] std::uint64_t cells() const { return width * height; }
};
[[nodiscard]] std::optional<GridSize> grid_size(const Value& grid);

// The copy of a grid whose size `grid_size` accepted.
[[nodiscard]] std::optional<Grid> grid_from_array(const Value& grid);

// The path from start to end, both included; empty when either is outside the grid or blocked,
// or the end cannot be reached.
[[nodiscard]] std::vector<GridCell> astar_path(const Grid& grid, GridCell start, GridCell end);

// The number of cells 4-connected to start that hold `fill`; the copy is marked as it goes.
[[nodiscard]] std::int64_t flood_fill_count(Grid& grid, GridCell start, std::int32_t fill);

// Line of sight from start to end over the grid value, reading only the cells on the line.
[[nodiscard]] bool raycast_clear(const Value& grid, GridSize size, GridCell start, GridCell end);

// The walkable orthogonal neighbours of pos inside the grid: up, right, down, left.
[[nodiscard]] std::vector<GridCell> walkable_neighbors(const Value& grid, GridSize size,
                                                       GridCell pos);

}  // namespace velto::core
