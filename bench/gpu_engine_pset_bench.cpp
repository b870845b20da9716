// 100,000 PSET commands in one frame through GfxEngine::handle_command on the GPU renderer, the
// batch written out by EndFrame: the engine time of a frame that plots a whole picture pixel by
// pixel. The target is well under 50 ms a frame. Needs a display (Xvfb will do).
#include <benchmark/benchmark.h>

#include <memory>

#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/window/window.hpp"

namespace {

using namespace velto::gfx;
namespace gfxproto = velto::gfxproto;

constexpr int kPixels = 100'000;

void BM_PsetFrame(benchmark::State& state) {
    if (!window::display_available()) {
        state.SkipWithError("no display");
        return;
    }
    GfxEngine engine(std::make_unique<GpuRenderer>());
    gfxproto::CreateWindow window;
    window.width = 640;
    window.height = 480;
    window.scale_x = 1;
    window.scale_y = 1;
    const auto opened = engine.handle_command(window);
    if (!opened.reply || !std::holds_alternative<gfxproto::event::Ready>(*opened.reply)) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) {
        (void)engine.handle_command(gfxproto::BeginFrame{});
        for (int i = 0; i < kPixels; ++i) {
            auto outcome = engine.handle_command(
                gfxproto::Pset{i % 640, i / 640, i % 256, std::nullopt});
            benchmark::DoNotOptimize(outcome);
        }
        (void)engine.handle_command(gfxproto::EndFrame{});
        engine.present();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_PsetFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
