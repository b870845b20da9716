// Worst cases of the grid searches at the largest grid they accept (1024 x 1024): A* over an open
// grid whose end is walled in, so the whole grid is searched; A* across a maze of long walls;
// a flood fill of the whole grid.
#include <benchmark/benchmark.h>

#include "veltocore/builtins/pathfinding.hpp"

namespace velto::core {
namespace {

constexpr std::int64_t kSide = 1024;

Grid open_grid() {
    Grid grid;
    grid.width = kSide;
    grid.height = kSide;
    grid.cells.assign(static_cast<std::size_t>(kSide * kSide), 0);
    return grid;
}

void BM_AstarUnreachable(benchmark::State& state) {
    Grid grid = open_grid();
    // Wall the end cell (1023, 1023) in.
    grid.at(kSide - 2, kSide - 1) = 1;
    grid.at(kSide - 1, kSide - 2) = 1;
    grid.at(kSide - 2, kSide - 2) = 1;
    for (auto _ : state) {
        auto path = astar_path(grid, {0, 0}, {kSide - 1, kSide - 1});
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_AstarUnreachable)->Unit(benchmark::kMillisecond);

void BM_AstarMaze(benchmark::State& state) {
    Grid grid = open_grid();
    // Horizontal walls every 8 rows with a gap at alternating ends.
    for (std::int64_t y = 4; y < kSide; y += 8)
        for (std::int64_t x = 0; x < kSide; ++x)
            if ((y / 8) % 2 == 0 ? x != kSide - 1 : x != 0) grid.at(x, y) = 1;
    std::size_t steps = 0;
    for (auto _ : state) {
        auto path = astar_path(grid, {0, 0}, {kSide - 1, kSide - 1});
        steps = path.size();
        benchmark::DoNotOptimize(path);
    }
    state.counters["path"] = static_cast<double>(steps);
}
BENCHMARK(BM_AstarMaze)->Unit(benchmark::kMillisecond);

void BM_FloodFillWhole(benchmark::State& state) {
    const Grid start = open_grid();
    for (auto _ : state) {
        Grid grid = start;
        benchmark::DoNotOptimize(flood_fill_count(grid, {0, 0}, 0));
    }
}
BENCHMARK(BM_FloodFillWhole)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::core
