// The price of a debugger that only watches: a loop-heavy program without a debugger, then
// under one in Run mode with 20 breakpoints on lines that never run. The second should keep at
// least 70% of the first's statements per second.
#include <benchmark/benchmark.h>

#include <variant>

#include "veltocore/ast/build.hpp"
#include "veltocore/debug/debugger.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::core {
namespace {

// About 90,000 statements per run, below the statement budget.
constexpr std::string_view kLoop =
    "FOR I = 1 TO 18000\n"
    "  X = X + I\n"
    "  IF X MOD 2 = 0 THEN\n"
    "    Y = Y + 1\n"
    "  ELSE\n"
    "    Y = Y - 1\n"
    "  END IF\n"
    "  Z = Z + 1\n"
    "NEXT\n";
constexpr double kStatementsPerRun = 1 + 18000.0 * 4;

// Every statement names main.velto, as in a real run.
ast::Program parsed() {
    core::ParseResult result = core::parse(core::Rule::program, kLoop);
    const auto file = std::make_shared<const std::string>("games/demo/main.velto");
    core::LineMap map;
    for (std::size_t line = 1; line <= 10; ++line) map.push_back({file, line});
    return std::move(*ast::build_program_with_line_map(std::get<core::ParseTree>(result), map));
}

class IdleClient : public DebugClient {
  public:
    void on_debug_event(DebugEvent) override {}
    std::optional<DebugCommand> poll_debug_command() override { return queue_.poll(); }
    bool has_pending_command() override { return queue_.has_pending(); }

  private:
    DebugCommandQueue queue_;
};

// Where the 20 breakpoints sit: none, or ten with the file's name and ten without on lines
// from `first` on.
struct Breakpoints {
    bool debugger = false;
    int first = 0;
};

void run_loop(benchmark::State& state, Breakpoints breakpoints) {
    const ast::Program program = parsed();
    auto interpreter = Interpreter::create({});
    if (breakpoints.debugger) {
        auto debugger = Debugger::with_client(std::make_shared<IdleClient>());
        debugger->set_stop_on_entry(false);
        for (int line = breakpoints.first; line < breakpoints.first + 10; ++line) {
            debugger->add_breakpoint("main.velto:" + std::to_string(line));
            debugger->add_breakpoint(std::to_string(line + 100));
        }
        interpreter->set_debugger(debugger);
    }
    for (auto _ : state) {
        interpreter->reset_statement_budget();
        execute_block(program.statements, *interpreter);
    }
    if (interpreter->stop_requested()) state.SkipWithError("the loop stopped");
    state.counters["statements/s"] = benchmark::Counter(
        kStatementsPerRun * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LoopWithoutDebugger(benchmark::State& state) {
    run_loop(state, {});
}
void BM_LoopUnderIdleDebugger(benchmark::State& state) {
    run_loop(state, {true, 100});
}
// Breakpoints 1024 lines below the running ones share their bits in the table's line filter, so
// every statement also looks into the breakpoint snapshot: the price when the filter fails.
void BM_LoopUnderIdleDebuggerFilterMissed(benchmark::State& state) {
    run_loop(state, {true, 1025});
}

BENCHMARK(BM_LoopWithoutDebugger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopUnderIdleDebugger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopUnderIdleDebuggerFilterMissed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::core
