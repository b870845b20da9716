// Tile-map queries as the map builtins make them (one locked lookup and index checks each), and
// reading a 1024 x 1024 map of two tile layers as CREATE MAP does.
#include <benchmark/benchmark.h>

#include <string>

#include "veltocore/graphics/graphics_bus.hpp"
#include "veltocore/graphics/tile_map_file.hpp"

namespace velto::core {
namespace {

constexpr std::uint32_t kSide = 1024;

std::string map_json(std::uint32_t side, int layers) {
    std::string text = "{\"width\": " + std::to_string(side) +
                       ", \"height\": " + std::to_string(side) +
                       ", \"tilewidth\": 16, \"tileheight\": 16, \"layers\": [";
    for (int layer = 0; layer < layers; ++layer) {
        text += layer ? ", {\"data\": [" : "{\"data\": [";
        for (std::uint32_t i = 0; i < side * side; ++i) {
            if (i) text += ',';
            text += std::to_string((i * 7 + layer) % 50);
        }
        text += "]}";
    }
    return text + "]}";
}

GraphicsBusTables& tables() {
    static GraphicsBusTables* made = [] {
        auto* t = new GraphicsBusTables;
        t->store_map(1, read_tile_map("bench.json", map_json(256, 1), std::nullopt).value());
        t->cache_scroll(1, 8, 4);
        return t;
    }();
    return *made;
}

void BM_MapTile(benchmark::State& state) {
    GraphicsBusTables& t = tables();
    std::int32_t x = 0;
    std::int64_t sum = 0;
    for (auto _ : state) {
        x = (x + 37) & 255;
        sum += t.map_tile(1, x, x ^ 21, 0).value_or(0);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapTile);

void BM_ScreenToTile(benchmark::State& state) {
    GraphicsBusTables& t = tables();
    std::int32_t x = 0;
    std::int64_t sum = 0;
    for (auto _ : state) {
        x = (x + 37) & 4095;
        if (const auto tile = t.screen_to_tile(1, x, x ^ 77)) sum += tile->column + tile->row;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenToTile);

// One map file held in memory.
class OneFile final : public FileAccess {
  public:
    explicit OneFile(std::string text) : text_(std::move(text)) {}
    Result<std::string> read_text(std::string_view) override { return text_; }
    Status write_text(std::string_view, std::string_view) override { return ok_status(); }
    bool exists(std::string_view) override { return true; }
    Result<std::string> read_base64(std::string_view) override { return make_error("none"); }
    Result<Bytes> read_bytes(std::string_view) override { return make_error("none"); }

  private:
    std::string text_;
};

// CREATE MAP's whole work on the interpreter side: read, parse, store and build the command
// (a bus without an engine drops it).
void BM_CreateTwoLayerMap(benchmark::State& state) {
    GraphicsBus bus(nullptr, std::make_shared<OneFile>(map_json(kSide, 2)));
    for (auto _ : state) {
        Status made = bus.create_map("bench.json", std::nullopt, 3, 60.0f, false, false);
        benchmark::DoNotOptimize(made);
    }
}
BENCHMARK(BM_CreateTwoLayerMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::core
