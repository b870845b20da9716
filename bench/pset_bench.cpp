// PSET statements into a host that drains the graphics channel on another thread: each outside a
// frame (an automatic frame of its own: three commands), or all inside one BEGIN FRAME (one
// command each).
#include <benchmark/benchmark.h>

#include <string>

#include "draining_host.hpp"

namespace velto::core {
namespace {

constexpr std::size_t kStatements = 10'000;

void run_psets(benchmark::State& state, bool framed) {
    std::string source;
    for (std::size_t i = 0; i < kStatements; ++i) source += "PSET (X, Y), 4\n";
    run_drained(state, *program_of(source), kStatements, framed, [](Interpreter&) {});
}

void BM_PsetAutomaticFrames(benchmark::State& state) {
    run_psets(state, false);
}
BENCHMARK(BM_PsetAutomaticFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PsetInsideBeginFrame(benchmark::State& state) {
    run_psets(state, true);
}
BENCHMARK(BM_PsetInsideBeginFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velto::core
