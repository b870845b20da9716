// Throughput of the graphics channel: commands sent by the interpreter side and drained by the
// host, on one thread and with the sender on a thread of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "veltogfx_protocol/gfx_channel.hpp"

namespace {

using namespace velto::gfxproto;

GfxCommand circle(std::int32_t n) {
    Circle c;
    c.x = n;
    c.radius = 5;
    c.color = 15;
    return c;
}

// Send a batch of commands, then drain them: the pattern of one host-loop turn.
void BM_SendDrainRoundTrip(benchmark::State& state) {
    auto [channel, host] = GfxChannel::create();
    const auto batch = static_cast<std::int32_t>(state.range(0));
    std::vector<GfxCommand> drained;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < batch; ++i) (void)channel->send(circle(i));
        host.drain_commands_into(drained);
        benchmark::DoNotOptimize(drained.data());
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_SendDrainRoundTrip)->Arg(64)->Arg(1024)->Arg(8192);

// A sender thread keeps the bounded queue busy while the host drains it turn by turn.
void BM_ThreadedSendDrain(benchmark::State& state) {
    constexpr std::int64_t kCommands = 1 << 20;
    for (auto _ : state) {
        auto [channel, host] = GfxChannel::create();
        std::thread sender([channel = channel] {
            for (std::int64_t i = 0; i < kCommands; ++i)
                (void)channel->send(circle(static_cast<std::int32_t>(i)));
        });
        std::vector<GfxCommand> drained;
        std::int64_t received = 0;
        while (received < kCommands) {
            host.drain_commands_into(drained);
            received += static_cast<std::int64_t>(drained.size());
            // Like the host loop, do a turn's other work instead of spinning on the queue.
            if (drained.size() < 4096) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        sender.join();
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_ThreadedSendDrain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
