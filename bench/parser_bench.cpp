// Parse speed: a generated program of 100,000 lines of assignments and expressions, and
// nesting in every expression family, whose cost must grow linearly with the depth.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <variant>

#include "veltocore/grammar/parser.hpp"

namespace {

// Typical lines of game code: updates, conditions, subscripts, members, calls and strings.
constexpr const char* kTypicalLines[] = {
    "x%d = x%d + dx * 2\n",
    "score = score + 10 * level\n",
    "ok = lives > 0 AND NOT paused\n",
    "grid(i, %d) = grid(i, j - 1)\n",
    "p.x = p.x + speed\n",
    "name$ = \"Player \" + STR$(%d)\n",
    "angle = (angle + 5) MOD 360\n",
    "v%d = -ABS(x - y) / 4\n",
};

// Denser lines: literals of objects, arrays and coordinates, more operands per line.
constexpr const char* kDenseLines[] = {
    "x%d = (a + %d) * b(1, 2) - c.d / 3\n",
    "score%d = score%d + speed * 2 MOD 7\n",
    "ok%d = NOT done AND (lives > 0 OR bonus >= %d)\n",
    "grid(i, %d) = [1, 2, 3]\n",
    "p%d.pos = (10, 20)\n",
    "name%d$ = \"player \" + STR$(%d)\n",
    "v%d = -ABS(x - y) \\ 4\n",
    "cfg%d = {speed: 3, name: \"n\", list: [1, 2]}\n",
};

template <std::size_t N>
std::string generated_program(const char* const (&shapes)[N], int lines) {
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 40);
    char line[160];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, shapes[static_cast<std::size_t>(i) % N], i, i);
        text += line;
    }
    return text;
}

// One parse of the whole text per iteration: the tree is built and freed each time.
void parse_program(benchmark::State& state, const std::string& program) {
    for (auto _ : state) {
        auto result = velto::core::parse(velto::core::Rule::program, program);
        if (!std::holds_alternative<velto::core::ParseTree>(result))
            state.SkipWithError("the generated program did not parse");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(program.size()));
}

void BM_Parse100kLines(benchmark::State& state) {
    parse_program(state, generated_program(kTypicalLines, 100000));
}
BENCHMARK(BM_Parse100kLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Parse100kDenseLines(benchmark::State& state) {
    parse_program(state, generated_program(kDenseLines, 100000));
}
BENCHMARK(BM_Parse100kDenseLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NestedParentheses(benchmark::State& state) {
    const auto depth = static_cast<std::size_t>(state.range(0));
    const std::string text = "x = " + std::string(depth, '(') + "1" + std::string(depth, ')');
    for (auto _ : state) {
        auto result = velto::core::parse(velto::core::Rule::program, text);
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NestedParentheses)->DenseRange(10, 50, 10)->Arg(100)->Arg(150)->Complexity();

// Nesting in each expression family, up to 1,000 levels: the time per level must stay flat
// (the fitted complexity is O(N)).
std::string nested(std::size_t depth, const char* open, const char* inner, const char* close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += inner;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
}

std::string family_program(int family, std::size_t depth) {
    switch (family) {
        case 0:
            return "x = " + nested(depth, "(", "1", ")") + "\n";
        case 1:
            return "CIRCLE " + nested(depth, "(", "1", ")") + ", 2\n";
        case 2:
            return "SHADER \"s\"\nWHEN DRAWING\nSET COLOR = " + nested(depth, "(", "uv", ").x") +
                   "\nEND WHEN\nEND SHADER\n";
        default:
            return "BEHAVIOR \"b\"\nBMOVE " + nested(depth, "(", "1", ")") + ", 2\nEND BEHAVIOR\n";
    }
}

void nested_family(benchmark::State& state, int family) {
    const std::string text = family_program(family, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto result = velto::core::parse(velto::core::Rule::program, text);
        if (!std::holds_alternative<velto::core::ParseTree>(result))
            state.SkipWithError("the nested program did not parse");
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(nested_family, core, 0)->RangeMultiplier(2)->Range(125, 1000)->Complexity();
BENCHMARK_CAPTURE(nested_family, graphics, 1)->RangeMultiplier(2)->Range(125, 1000)->Complexity();
BENCHMARK_CAPTURE(nested_family, shader, 2)->RangeMultiplier(2)->Range(125, 1000)->Complexity();
BENCHMARK_CAPTURE(nested_family, behaviour, 3)->RangeMultiplier(2)->Range(125, 1000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
