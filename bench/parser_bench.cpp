// Parse speed: a generated program of 100,000 lines of assignments and expressions, and
// nested parentheses, whose cost must grow linearly with the depth.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>

#include "veltocore/grammar/parser.hpp"

namespace {

std::string generated_program(int lines) {
    static const char* const shapes[] = {
        "x%d = (a + %d) * b(1, 2) - c.d / 3\n",
        "score%d = score%d + speed * 2 MOD 7\n",
        "ok%d = NOT done AND (lives > 0 OR bonus >= %d)\n",
        "grid(i, %d) = [1, 2, 3]\n",
        "p%d.pos = (10, 20)\n",
        "name%d$ = \"player \" + STR$(%d)\n",
        "v%d = -ABS(x - y) \\ 4\n",
        "cfg%d = {speed: 3, name: \"n\", list: [1, 2]}\n",
    };
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 40);
    char line[160];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, shapes[i % 8], i, i);
        text += line;
    }
    return text;
}

void BM_Parse100kLines(benchmark::State& state) {
    const std::string program = generated_program(100000);
    for (auto _ : state) {
        auto result = velto::core::parse(velto::core::Rule::program, program);
        if (!std::holds_alternative<velto::core::ParseTree>(result))
            state.SkipWithError("the generated program did not parse");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(program.size()));
    state.counters["lines"] = 100000;
}
BENCHMARK(BM_Parse100kLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NestedParentheses(benchmark::State& state) {
    const auto depth = static_cast<std::size_t>(state.range(0));
    const std::string text = "x = " + std::string(depth, '(') + "1" + std::string(depth, ')');
    for (auto _ : state) {
        auto result = velto::core::parse(velto::core::Rule::program, text);
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NestedParentheses)->DenseRange(10, 50, 10)->Arg(100)->Arg(200)->Complexity();

}  // namespace

BENCHMARK_MAIN();
