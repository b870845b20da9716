// Presenting a frame of 10,000 sprites from one 256 x 256 sheet (32 x 32 cells) onto a 640 x 480
// window: the conversion of the present list into screen geometry and ranges alone, then the
// whole `present` on the GPU renderer (needs a display; Xvfb will do), whose CPU time is the
// conversion, the upload and the GL calls of the main thread. "draws" counts the indexed draws
// of the batch, "allocs" the heap allocations per frame once the storage has grown.
#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"
#include "gpu_bench_window.hpp"
#include "veltobase/log.hpp"
#include "veltogfx/gpu/testing.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/gpu_renderer/present_list.hpp"

namespace {

using namespace velto::gfx;
using velto::bench::run_steady;

constexpr int kSprites = 10'000;
constexpr std::uint32_t kWidth = 640, kHeight = 480;

TextureRegion cell(int i) {
    return {static_cast<std::uint32_t>(i % 8) * 32, static_cast<std::uint32_t>(i / 8 % 8) * 32, 32,
            32};
}

DestRect place(int i) {
    return {(i * 37) % 608, (i * 53) % 448, 32, 32};
}

void BM_ConvertFrame(benchmark::State& state) {
    gpu_renderer::TextureTable table;
    const TextureHandle sheet = table.take_id();
    table.textures[sheet] = gpu_renderer::TextureRecord{.width = 256, .height = 256};
    std::vector<gpu_renderer::PresentItem> items;
    items.emplace_back(gpu_renderer::present_item::Clear{{0, 0, 0, 1}});
    for (int i = 0; i < kSprites; ++i) {
        items.emplace_back(gpu_renderer::present_item::Texture{
            std::nullopt, static_cast<std::uint16_t>(i), cell(i), sheet, place(i)});
    }
    const gpu_renderer::ShaderKeys keys{[](std::uint16_t) { return false; },
                                        [](std::uint8_t) { return false; }};
    gpu_renderer::ScreenDrawBuilder builder;
    std::size_t draws = 0;
    auto one_frame = [&] {
        draws = builder.build(items, {kWidth, kHeight}, table, keys).draws.size();
    };
    run_steady(state, one_frame);
    state.counters["screen_draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_ConvertFrame)->Unit(benchmark::kMicrosecond);

void BM_Present(benchmark::State& state) {
    velto::log::Capture quiet;
    velto::bench::UnpacedClock clock;
    gpu::testing::set_present_clock(&clock);
    {
        GpuRenderer renderer;
        if (!velto::bench::open_bench_window(state, renderer, kWidth, kHeight)) {
            gpu::testing::reset();
            return;
        }
        const std::vector<std::uint8_t> pixels(256 * 256 * 4, 200);
        const TextureHandle sheet = *renderer.texture_from_pixels(256, 256, pixels);
        auto queue_frame = [&] {
            renderer.queue_clear(0, 0, 0, 255);
            for (int i = 0; i < kSprites; ++i) {
                renderer.set_current_sprite(static_cast<std::uint16_t>(i));
                (void)renderer.queue_draw_texture(sheet, cell(i), place(i));
                renderer.set_current_sprite(std::nullopt);
            }
        };
        // One frame outside the timing grows the storage; each timed frame is queued untimed.
        queue_frame();
        renderer.present();
        const std::uint64_t before = velto::bench::g_allocations.load();
        std::uint64_t frames = 0;
        for (auto _ : state) {
            state.PauseTiming();
            queue_frame();
            state.ResumeTiming();
            renderer.present();
            ++frames;
        }
        state.counters["allocs"] =
            static_cast<double>(velto::bench::g_allocations.load() - before) /
            static_cast<double>(frames);
        std::size_t ranges = 0;
        for (const auto& draw : renderer.last_screen_frame().draws) {
            if (const auto* batch = std::get_if<gpu_renderer::screen_draw::Batch>(&draw)) {
                ranges += batch->ranges.size();
            }
        }
        state.counters["draws"] = static_cast<double>(ranges);
    }
    gpu::testing::reset();
}
BENCHMARK(BM_Present)->Unit(benchmark::kMicrosecond);

}  // namespace
