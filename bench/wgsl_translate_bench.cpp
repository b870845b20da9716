// Translating the renderer's largest built-in shader, the tile map, from WGSL text to GLSL 330
// (parse, validate, emit), as the renderer does at start-up for each built-in pipeline.
#include <benchmark/benchmark.h>

#include <string>

#include "veltogfx/renderer/builtin_shaders.hpp"
#include "veltogfx/wgsl/wgsl.hpp"

namespace {

void BM_TranslateTilemapShader(benchmark::State& state) {
    const std::string& source = velto::gfx::tilemap_shader_source();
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
