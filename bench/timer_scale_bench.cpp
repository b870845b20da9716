// Many timers at once: N timers EVERY 1 MILLISECONDS, each counting its own runs in an array
// cell, for two seconds. The calls made in all must not fall as N grows (1,000 timers make at
// least as many calls as 100 do); the counter `calls` is the rate in all, `per_timer` the rate
// of one timer.
#if __has_include("veltocore/ast/program.hpp")

#include <benchmark/benchmark.h>

#include <string>

#include "source_program.hpp"
#include "veltocore/eval/walker/program_thread.hpp"

namespace velto::core {
namespace {

// The timer name of CALL TIMER is a literal, so the program names each timer on its own line.
std::string many_timers(int timers) {
    std::string source = "DIM C(" + std::to_string(timers + 1) +
                         ") AS INTEGER\nSUB T(I)\n  C(I) = C(I) + 1\nEND SUB\n";
    for (int i = 1; i <= timers; ++i)
        source += "CALL TIMER T(" + std::to_string(i) + ") EVERY 1 MILLISECONDS AS \"t" +
                  std::to_string(i) + "\"\n";
    source += "DELAY 2000\nSTOP TIMER\nDELAY 100\nTOTAL = 0\nFOR I = 1 TO " +
              std::to_string(timers) + "\n  TOTAL = TOTAL + C(I)\nNEXT\n";
    return source;
}

void BM_ManyTimers(benchmark::State& state) {
    const auto timers = static_cast<int>(state.range(0));
    const ast::Program program = bench::parsed(many_timers(timers));
    double calls = 0;
    for (auto _ : state) {
        auto interpreter = Interpreter::create({});
        if (!run_program_to_end(program, *interpreter)) state.SkipWithError("timers did not end");
        calls = interpreter->get_variable("TOTAL").to_f64();
    }
    state.counters["calls"] = calls / 2.0;
    state.counters["per_timer"] = calls / 2.0 / timers;
}
BENCHMARK(BM_ManyTimers)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace velto::core

#endif
