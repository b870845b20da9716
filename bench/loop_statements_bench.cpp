// Statements per second inside the compound statements: a FOR loop whose body branches with IF
// and SELECT CASE, and a WHILE loop, parsed from BASIC source.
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

// About 90,000 statements per run, below the statement budget.
constexpr std::string_view kForBody =
    "FOR I = 1 TO 18000\n"
    "  X = X + I\n"
    "  IF X MOD 2 = 0 THEN\n"
    "    Y = Y + 1\n"
    "  ELSE\n"
    "    Y = Y - 1\n"
    "  END IF\n"
    "  SELECT CASE I MOD 3\n"
    "    CASE 0\n"
    "      Z = Z + 1\n"
    "    CASE ELSE\n"
    "      Z = Z - 1\n"
    "  END SELECT\n"
    "NEXT\n";

constexpr std::string_view kWhileBody =
    "N = 0\n"
    "WHILE N < 30000\n"
    "  N = N + 1\n"
    "  S = S + N\n"
    "WEND\n";

void run_loop(benchmark::State& state, std::string_view source, double statements_per_run) {
    const ast::Program program = parsed(source);
    auto interpreter = Interpreter::create({});
    for (auto _ : state) {
        interpreter->reset_statement_budget();
        execute_block(program.statements, *interpreter);
    }
    if (interpreter->stop_requested()) state.SkipWithError("the loop reported a runtime error");
    state.counters["statements/s"] = benchmark::Counter(
        statements_per_run * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ForWithBranches(benchmark::State& state) {
    // FOR, then per pass: X, IF, Y, SELECT, Z.
    run_loop(state, kForBody, 1 + 18000.0 * 5);
}

void BM_While(benchmark::State& state) {
    run_loop(state, kWhileBody, 2 + 30000.0 * 2);
}

BENCHMARK(BM_ForWithBranches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_While)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::core
