// Translating the renderer's largest built-in shader, the tile map, from WGSL text to GLSL 330
// (parse, validate, emit), as the renderer does at start-up for each built-in pipeline.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "veltogfx/wgsl/wgsl.hpp"

namespace {

std::string tilemap_source() {
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path() / "../tests/veltogfx/data/wgsl/tilemap.wgsl";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void BM_TranslateTilemapShader(benchmark::State& state) {
    const std::string source = tilemap_source();
    for (auto _ : state) {
        velto::Result<velto::gfx::gpu::TranslatedModule> module =
            velto::gfx::wgsl::translate({"tilemap_shader", source});
        if (!module) {
            state.SkipWithError(module.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(module);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_TranslateTilemapShader)->Unit(benchmark::kMicrosecond);

}  // namespace
