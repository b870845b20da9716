// Ending a run with many sleeping BASIC threads: every thread is stopped and waited for. The
// time must grow linearly with the number of threads (4,000 end well within a second).
#if __has_include("veltocore/ast/program.hpp")

#include <benchmark/benchmark.h>

#include <string>
#include <variant>

#include "veltocore/ast/build.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::core {
namespace {

// N threads under names of their own (a thread started under a name stops the one before).
ast::Program sleepers(int count) {
    std::string source = "SUB NAP\n  DELAY 600000\nEND SUB\n";
    for (int i = 0; i < count; ++i)
        source += "CALL THREAD NAP() AS \"nap" + std::to_string(i) + "\"\n";
    ParseResult parsed = parse(Rule::program, source);
    Result<ast::Program> program = ast::build_program(std::get<ParseTree>(parsed));
    return std::move(program).value();
}

void BM_EndSleepingThreads(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const ast::Program program = sleepers(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto interpreter = Interpreter::create({});
        execute_block(program.statements, *interpreter);
        state.ResumeTiming();
        // As the end of a run does: the program's end stops its threads, then the run stops.
        interpreter->stop_all_activity();
        interpreter->request_stop();
        if (!interpreter->schedule().procedures.wait_all(std::chrono::seconds(60)))
            state.SkipWithError("threads did not end");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EndSleepingThreads)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity();

}  // namespace
}  // namespace velto::core

#endif
