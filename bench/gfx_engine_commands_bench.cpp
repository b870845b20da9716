// A million commands that change nothing (EmitParticle) through GfxEngine::handle_command on the
// recording renderer: the cost of the dispatch, its timing and the hand-out of events, with
// profiling off (a normal run) and on (--profile, each command's time kept). "allocs" counts
// heap allocations per command once the storage has grown; the target is none, and well under
// 100 ns a command.
#include <benchmark/benchmark.h>

#include <memory>

#include "allocation_counter.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/renderer/recording_renderer.hpp"

namespace {

using namespace velto::gfx;
namespace gfxproto = velto::gfxproto;

void BM_NoEffectCommands(benchmark::State& state) {
    const bool profiling = state.range(0) != 0;
    profiler_testing::set_profiling(profiling);
    GfxEngine engine(std::make_unique<RecordingRenderer>());
    gfxproto::CreateWindow window;
    window.width = 64;
    window.height = 64;
    window.scale_x = 1;
    window.scale_y = 1;
    (void)engine.handle_command(window);
    std::uint64_t commands = 0;
    auto one_command = [&] {
        // A frame of the profiler every 300 commands, as the host begins and ends frames.
        if (profiling && commands % 300 == 0) {
            engine.profiler_end_frame();
            if (commands % 90'000 == 0) (void)engine.take_profile_report();
            engine.profiler_begin_frame();
        }
        ++commands;
        GraphicsEngine::Outcome outcome = engine.handle_command(gfxproto::EmitParticle{});
        benchmark::DoNotOptimize(outcome);
    };
    velto::bench::run_steady(state, one_command);
    profiler_testing::set_profiling(false);
}
BENCHMARK(BM_NoEffectCommands)->ArgName("profiling")->Arg(0)->Arg(1)->Iterations(1'000'000);

}  // namespace
