// Calls per second of user routines, parsed from BASIC source: a one-parameter FUNCTION in an
// expression, a SUB of three parameters called with CALL, and recursive FIB.
#include <benchmark/benchmark.h>

#include <variant>

#include "veltocore/ast/build.hpp"
#include "veltocore/eval/execute.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::core {
namespace {

ast::Program parsed(std::string_view source) {
    core::ParseResult result = core::parse(core::Rule::program, source);
    return std::move(*ast::build_program(std::get<core::ParseTree>(result)));
}

// Each program makes about 30,000 calls per run, below the statement budget.
constexpr std::string_view kFunction =
    "FUNCTION TWICE(N)\n"
    "  RETURN N * 2\n"
    "END FUNCTION\n"
    "S = 0\n"
    "FOR I = 1 TO 30000\n"
    "  S = S + TWICE(I)\n"
    "NEXT\n";

constexpr std::string_view kSub =
    "SUB NUDGE(BYVAL X, BYVAL Y, BYVAL D)\n"
    "  PX = X + D\n"
    "END SUB\n"
    "PX = 0\n"
    "FOR I = 1 TO 30000\n"
    "  CALL NUDGE(I, 2, 3)\n"
    "NEXT\n";

// FIB(20) makes 21,891 calls.
constexpr std::string_view kFib =
    "FUNCTION FIB(N)\n"
    "  IF N < 2 THEN RETURN N\n"
    "  RETURN FIB(N - 1) + FIB(N - 2)\n"
    "END FUNCTION\n"
    "R = FIB(20)\n";

void run_calls(benchmark::State& state, std::string_view source, double calls_per_run) {
    const ast::Program program = parsed(source);
    auto interpreter = Interpreter::create({});
    for (auto _ : state) {
        interpreter->reset_statement_budget();
        execute_block(program.statements, *interpreter);
    }
    if (interpreter->stop_requested()) state.SkipWithError("the program reported a runtime error");
    state.counters["calls/s"] = benchmark::Counter(
        calls_per_run * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FunctionInAnExpression(benchmark::State& state) {
    run_calls(state, kFunction, 30000);
}

void BM_SubStatementOfThreeParameters(benchmark::State& state) {
    run_calls(state, kSub, 30000);
}

void BM_RecursiveFib(benchmark::State& state) {
    run_calls(state, kFib, 21891);
}

BENCHMARK(BM_FunctionInAnExpression)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubStatementOfThreeParameters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecursiveFib)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::core
