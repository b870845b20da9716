/*
 * Answers grid questions over two-dimensional BASIC arrays in two ways. A* and flood fill work on
 * a `Grid`, the private copy made by `grid_from_array`, so they read the array once and then run
 * without it. Line of sight and neighbour queries read the live array inside `read`, with a
 * `GridSize` the caller took earlier through `grid_size`; as the array may have shrunk since, they
 * fetch cells through `cell_in`, which checks the index again. Both ways convert elements with
 * `cell_value`, so a cell counts as walkable by the same rule everywhere.
 */
#include "veltocore/builtins/pathfinding.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>

#include "veltocore/value/value_storage.hpp"

namespace velto::core {
namespace {

// No real path cost may reach this value, because the search takes it to mean that the cell has no
// cost yet.
constexpr std::int32_t kUnreached = std::numeric_limits<std::int32_t>::max();

// Fractions are cut off, so 0.9 and -0.9 both read as 0 and count as walkable, while 1.2 reads as
// 1 and blocks.
std::int32_t cell_value(const Value& value) {
    return saturating_f64_to_i32(value.to_f64());
}

// The cell of a grid value at (x, y), or none when the array no longer holds it (another thread
// shrank it after the size was taken).
std::optional<std::int32_t> cell_in(const Array& array, GridSize size, std::int64_t x,
                                    std::int64_t y) {
    // x and y must already be known to be non-negative and inside `size`: an x equal to the width
    // would silently name the first cell of the next row.
    const std::uint64_t index =
        static_cast<std::uint64_t>(y) * size.width + static_cast<std::uint64_t>(x);
    if (index >= array.data.size()) return std::nullopt;
    return cell_value(array.data[index]);
}

// The open list: a binary min-heap on f. Equal f values are common, so the order in which ties
// come out is fixed: push sifts up past strictly larger parents; pop moves the last entry into
// the root, sinks that hole to the bottom (the right child on equal f, a lone left child too)
// and sifts the entry back up.
struct OpenEntry {
    std::int32_t f;
    std::int32_t x;
    std::int32_t y;
};

// There is no way to lower the f of a queued cell. The search pushes the cell again instead, so
// one cell can be in the heap several times.
class OpenList {
  public:
    [[nodiscard]] bool empty() const { return heap_.empty(); }
    [[nodiscard]] std::size_t size() const { return heap_.size(); }

    void push(OpenEntry entry) {
        heap_.push_back(entry);
        sift_up(heap_.size() - 1);
    }

    // The heap must not be empty. With a single entry the early return skips the refill, as there
    // is no root left to fill.
    OpenEntry pop() {
        OpenEntry top = heap_.front();
        const OpenEntry last = heap_.back();
        heap_.pop_back();
        if (heap_.empty()) return top;
        const std::size_t end = heap_.size();
        std::size_t hole = 0;
        std::size_t child = 1;
        while (child + 1 < end) {
            // On f values 10, 20, 20, 30 the pop takes 10 and keeps 30 aside; the equal children
            // make the right 20 rise to the root, and 30 lands in its place, giving 20, 20, 30.
            // Using > here would change which of several equal paths A* returns.
            if (heap_[child].f >= heap_[child + 1].f) ++child;
            heap_[hole] = heap_[child];
            hole = child;
            child = 2 * hole + 1;
        }
        // The loop stops when the hole has fewer than two children, so a left child that is the
        // very last entry is handled here.
        if (child == end - 1) {
            heap_[hole] = heap_[child];
            hole = child;
        }
        heap_[hole] = last;
        sift_up(hole);
        return top;
    }

  private:
    void sift_up(std::size_t pos) {
        const OpenEntry moving = heap_[pos];
        while (pos > 0) {
            const std::size_t parent = (pos - 1) / 2;
            // Strictly less: an entry stays below a parent with the same f.
            if (!(moving.f < heap_[parent].f)) break;
            heap_[pos] = heap_[parent];
            pos = parent;
        }
        heap_[pos] = moving;
    }

    std::vector<OpenEntry> heap_;
};

struct Step {
    std::int32_t dx;
    std::int32_t dy;
    std::int32_t cost;
};
// Straight steps cost 10 and diagonal ones 14, close to 10 times the square root of 2, which keeps
// the costs whole numbers. The order is part of the result, since it sets the order of pushes and
// so how ties in the heap fall.
constexpr Step kAstarSteps[] = {{0, -1, 10},  {1, 0, 10},  {0, 1, 10},  {-1, 0, 10},
                                {-1, -1, 14}, {1, -1, 14}, {-1, 1, 14}, {1, 1, 14}};
constexpr GridCell kOrthogonal[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

}  // namespace

std::int32_t saturating_f64_to_i32(double value) {
    // NaN has to be caught first: it fails both comparisons below and would reach the cast, which
    // is undefined for it and for values out of range.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// A plain number becomes a cell in row 0, so 2.5 gives (3, 0) and -2.5 gives (-3, 0). The result
// can lie outside the grid; the searches check that themselves.
GridCell cell_of(const Value& position) {
    auto rounded = [](double c) { return saturating_f64_to_i32(std::round(c)); };
    if (!position.is_coordinate()) return {rounded(position.to_f64()), 0};
    const std::vector<double>& c = position.as_coordinate().components;
    return {c.empty() ? 0 : rounded(c[0]), c.size() < 2 ? 0 : rounded(c[1])};
}

std::optional<GridSize> grid_size(const Value& grid) {
    if (!grid.is_array()) return std::nullopt;
    return grid.as_array().read(
        [](const Array& a) -> std::optional<GridSize> {
            if (a.dimensions.size() != 2) return std::nullopt;
            // BASIC dimensions come as height first, so DIM order (rows, columns) is swapped into
            // width and height here.
            const GridSize size{a.dimensions[1], a.dimensions[0]};
            // Dimensions come from DIM, whose element count is capped, so the product fits.
            if (size.width != 0 && size.height > a.data.size() / size.width) return std::nullopt;
            return size;
        },
        std::optional<GridSize>{});
}

std::optional<Grid> grid_from_array(const Value& grid) {
    if (!grid.is_array()) return std::nullopt;
    Grid out;
    const bool read = grid.as_array().read(
        [&out](const Array& a) {
            if (a.dimensions.size() != 2) return false;
            const std::uint64_t width = a.dimensions[1];
            const std::uint64_t height = a.dimensions[0];
            // Dividing avoids a product that could overflow: with width 4 and 20 elements, height
            // 5 passes (20 / 4 = 5), while 19 elements give 4 and the grid is refused. Width 0
            // skips the division and yields an empty grid.
            if (width != 0 && height > a.data.size() / width) return false;
            out.width = static_cast<std::int64_t>(width);
            out.height = static_cast<std::int64_t>(height);
            out.cells.reserve(width * height);
            for (std::uint64_t i = 0; i < width * height; ++i)
                out.cells.push_back(cell_value(a.data[i]));
            return true;
        },
        false);
    if (!read) return std::nullopt;
    return out;
}

// When start and end are the same walkable cell, the path is that one cell.
std::vector<GridCell> astar_path(const Grid& grid, GridCell start, GridCell end) {
    auto walkable = [&](std::int64_t x, std::int64_t y) {
        return grid.contains(x, y) && grid.at(x, y) == 0;
    };
    if (!walkable(start.x, start.y) || !walkable(end.x, end.y)) return {};

    const std::size_t cells = grid.cells.size();
    auto index = [&](std::int64_t x, std::int64_t y) {
        return static_cast<std::size_t>(y * grid.width + x);
    };
    // Flat tables stand for the by-cell maps: an unreached cell's cost is the largest 32-bit
    // integer and it has no parent.
    std::vector<std::int32_t> cost(cells, kUnreached);
    // The start keeps -1 for good, as no step can undercut its cost of 0; that is what ends the
    // walk back through the parents.
    std::vector<std::int32_t> parent(cells, -1);
    OpenList open;
    cost[index(start.x, start.y)] = 0;
    open.push({0, start.x, start.y});

    while (!open.empty()) {
        const OpenEntry current = open.pop();
        if (current.x == end.x && current.y == end.y) {
            std::vector<GridCell> path;
            std::int64_t at = static_cast<std::int64_t>(index(end.x, end.y));
            while (at >= 0) {
                // Turns a flat index back into a cell: with width 5, index 7 is x = 7 % 5 = 2 and
                // y = 7 / 5 = 1.
                path.push_back({static_cast<std::int32_t>(at % grid.width),
                                static_cast<std::int32_t>(at / grid.width)});
                at = parent[static_cast<std::size_t>(at)];
            }
            std::reverse(path.begin(), path.end());
            return path;
        }
        // Looked up now: an outdated entry expands with the cell's best cost so far.
        const std::int32_t reached = cost[index(current.x, current.y)];
        for (const Step& step : kAstarSteps) {
            const std::int64_t nx = std::int64_t{current.x} + step.dx;
            const std::int64_t ny = std::int64_t{current.y} + step.dy;
            // Only the target cell is tested, so a diagonal step may pass between two blocked
            // cells that touch at a corner.
            if (!walkable(nx, ny)) continue;
            // `reached` is a real cost here, since a cell gets its cost before it is pushed;
            // adding to `kUnreached` would overflow.
            const std::int32_t tentative = reached + step.cost;
            std::int32_t& best = cost[index(nx, ny)];
            // An equal cost keeps the earlier parent. As a cell is queued again only when its cost
            // drops, the loop must end.
            if (tentative >= best) continue;
            best = tentative;
            parent[index(nx, ny)] = static_cast<std::int32_t>(index(current.x, current.y));
            // From (0, 0) to (3, 2) the estimate is 10 * (3 + 2) = 50.
            const std::int64_t estimate = 10 * (std::llabs(nx - end.x) + std::llabs(ny - end.y));
            open.push({static_cast<std::int32_t>(tentative + estimate),
                       static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny)});
        }
    }
    return {};
}

std::int64_t flood_fill_count(Grid& grid, GridCell start, std::int32_t fill) {
    if (!grid.contains(start.x, start.y) || grid.at(start.x, start.y) != fill) return 0;
    // The mark must differ from `fill`, or counted cells would be counted again. Going through
    // unsigned makes the largest integer wrap to the smallest instead of overflowing.
    const auto marked = static_cast<std::int32_t>(static_cast<std::uint32_t>(fill) + 1u);
    std::deque<std::pair<std::int64_t, std::int64_t>> queue;
    queue.emplace_back(start.x, start.y);
    std::int64_t count = 0;
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        // Cells are tested when taken out, not when queued, so duplicates and positions off the
        // grid may sit in the queue and are dropped here.
        if (!grid.contains(x, y) || grid.at(x, y) != fill) continue;
        grid.at(x, y) = marked;
        ++count;
        queue.emplace_back(x + 1, y);
        queue.emplace_back(x - 1, y);
        queue.emplace_back(x, y + 1);
        queue.emplace_back(x, y - 1);
    }
    return count;
}

bool raycast_clear(const Value& grid, GridSize size, GridCell start, GridCell end) {
    const auto width = static_cast<std::int64_t>(size.width);
    const auto height = static_cast<std::int64_t>(size.height);
    auto inside = [&](std::int64_t x, std::int64_t y) {
        return x >= 0 && y >= 0 && x < width && y < height;
    };
    // An end outside the grid is not refused here; the walk runs until it steps off the grid and
    // then returns false.
    if (!inside(start.x, start.y)) return false;
    return grid.as_array().read(
        [&](const Array& array) {
            std::int64_t x = start.x;
            std::int64_t y = start.y;
            const std::int64_t dx = std::llabs(std::int64_t{end.x} - start.x);
            const std::int64_t dy = std::llabs(std::int64_t{end.y} - start.y);
            const std::int64_t sx = start.x < end.x ? 1 : -1;
            const std::int64_t sy = start.y < end.y ? 1 : -1;
            std::int64_t err = dx - dy;
            // The walk leaves the grid after at most width + height steps.
            while (true) {
                const bool at_end = x == end.x && y == end.y;
                const bool at_start = x == start.x && y == start.y;
                // The contents of both end cells are ignored, so a blocked start or target does
                // not hide itself. A cell that is gone from the array counts as blocked.
                if (!at_start && !at_end && cell_in(array, size, x, y).value_or(1) != 0)
                    return false;
                if (at_end) return true;
                const std::int64_t e2 = 2 * err;
                // Both tests use the same `e2`, so one round can move on both axes. From (0, 0) to
                // (3, 1), err starts at 2 and the walk visits (1, 0), then (2, 1), then the end.
                if (e2 >= -dy) {
                    err -= dy;
                    x += sx;
                }
                if (e2 <= dx) {
                    err += dx;
                    y += sy;
                }
                if (!inside(x, y)) return false;
            }
        },
        false);
}

std::vector<GridCell> walkable_neighbors(const Value& grid, GridSize size, GridCell pos) {
    return grid.as_array().read(
        [&](const Array& array) {
            std::vector<GridCell> out;
            for (const GridCell& offset : kOrthogonal) {
                const std::int64_t x = std::int64_t{pos.x} + offset.x;
                const std::int64_t y = std::int64_t{pos.y} + offset.y;
                if (x < 0 || y < 0 || x >= static_cast<std::int64_t>(size.width) ||
                    y >= static_cast<std::int64_t>(size.height))
                    continue;
                // A cell that is gone from the array compares unequal to 0 and is left out. The
                // cell at `pos` itself is never read, so it may be blocked.
                if (cell_in(array, size, x, y) == std::optional<std::int32_t>(0))
                    out.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            }
            return out;
        },
        std::vector<GridCell>{});
}

}  // namespace velto::core
