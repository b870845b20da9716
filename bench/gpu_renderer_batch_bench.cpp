// Recording and batching 10,000 mixed primitives (rectangles, pixels, lines, outlines, textured
// quads of four textures, one in fifty a tinted glyph) as one `draw_to_texture` call: the
// recording canvas and the batcher alone, then the whole call on the GPU renderer (needs a
// display; Xvfb will do). The first argument is how many primitives share a colour and a texture:
// 1 is the worst case, where nearly every primitive is a draw of its own; the second says whether
// glyphs are drawn (each makes a GPU buffer and bind group). "allocs" counts heap allocations per
// call once the storage has grown; "draws" the indexed draws of a call.
#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"
#include "gpu_bench_window.hpp"
#include "veltobase/log.hpp"
#include "veltogfx/gpu/testing.hpp"
#include "veltogfx/gpu_renderer/draw_batcher.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"

namespace {

using namespace velto::gfx;

constexpr int kPrimitives = 10'000;
constexpr std::uint32_t kTarget = 640;

// The same 10,000 primitives every time, in eight colours and over four textures, changing
// colour and texture every `run` primitives.
void draw_mixed(Canvas& canvas, const std::array<TextureHandle, 4>& textures, int run,
                bool glyphs) {
    for (int i = 0; i < kPrimitives; ++i) {
        const auto x = static_cast<std::int32_t>((i * 37) % 600);
        const auto y = static_cast<std::int32_t>((i * 53) % 440);
        const auto shade = static_cast<std::uint8_t>(32 * (i / run % 8));
        const std::size_t texture = static_cast<std::size_t>(i / run % 4);
        switch (i % 10) {
            case 0:
            case 1:
            case 2:
                canvas.set_color(shade, 255 - shade, 128, 255);
                canvas.fill_rect(x, y, 8, 6);
                break;
            case 3:
                canvas.pixel(x, y);
                break;
            case 4:
                canvas.line(x, y, x + 17, y + 9);
                break;
            case 5:
                canvas.rect(x, y, 12, 12);
                break;
            case 9:
                if (glyphs && i % 50 == 9) {
                    canvas.draw_tinted_glyph(textures[0], SourceRect{0, 0, 8, 8}, {x, y, 8, 8},
                                             {1, 1, 1, 1}, {0, 0, 0, 0});
                    break;
                }
                [[fallthrough]];
            default:
                canvas.draw_texture(textures[texture], SourceRect{0, 0, 16, 16}, {x, y, 16, 16});
        }
    }
}

using velto::bench::run_steady;

void BM_RecordAndBatch(benchmark::State& state) {
    gpu_renderer::TextureTable table;
    std::array<TextureHandle, 4> textures{};
    for (std::size_t i = 0; i < textures.size(); ++i) {
        textures[i] = table.take_id();
        table.textures[textures[i]] = gpu_renderer::TextureRecord{.width = 32, .height = 32};
    }
    std::vector<DrawOp> ops;
    gpu_renderer::DrawBatcher batcher;
    std::size_t draws = 0;
    auto one_call = [&] {
        ops.clear();
        DrawRecorder recorder(ops);
        draw_mixed(recorder, textures, static_cast<int>(state.range(0)), state.range(1) != 0);
        draws = batcher.batch(ops, {kTarget, kTarget}, table).draw_list.size();
    };
    run_steady(state, one_call);
    state.counters["ops"] = static_cast<double>(ops.size());
    state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_RecordAndBatch)->Args({1, 1})->Args({100, 0})->Unit(benchmark::kMillisecond);

void BM_DrawToTexture(benchmark::State& state) {
    velto::log::Capture quiet;
    velto::bench::UnpacedClock clock;
    gpu::testing::set_present_clock(&clock);
    GpuRenderer renderer;
    if (!velto::bench::open_bench_window(state, renderer, kTarget, kTarget)) {
        gpu::testing::reset();
        return;
    }
    std::array<TextureHandle, 4> textures{};
    const std::vector<std::uint8_t> pixels(32 * 32 * 4, 200);
    for (auto& texture : textures) texture = *renderer.texture_from_pixels(32, 32, pixels);
    const TextureHandle target = *renderer.clear_rt(kTarget, kTarget);
    auto one_call = [&] {
        const velto::Status drawn = renderer.draw_to_texture(target, [&](Canvas& canvas) {
            draw_mixed(canvas, textures, static_cast<int>(state.range(0)), state.range(1) != 0);
        });
        benchmark::DoNotOptimize(drawn.ok());
    };
    run_steady(state, one_call);
    state.counters["draws"] = static_cast<double>(renderer.last_batch().draw_list.size());
    // Wait for the GPU once, outside the timing, so the next run starts clean.
    benchmark::DoNotOptimize(renderer.read_pixels(target, TextureRegion{0, 0, 1, 1}).ok());
    gpu::testing::reset();
}
BENCHMARK(BM_DrawToTexture)->Args({1, 1})->Args({100, 0})->Unit(benchmark::kMillisecond);

}  // namespace
