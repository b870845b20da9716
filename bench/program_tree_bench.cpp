// Parsing and building the program tree of a generated 100,000-line program of the core
// statement families; reports the time of each step and the peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

#include "veltocore/ast/build.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::ast {
namespace {

// Generates one large BASIC source text and times parsing it, building a program from the parsed
// tree, and both steps together. The text is made once and shared, while the timed results are
// made afresh in each iteration. All three benchmarks end by publishing the same counters.
constexpr std::size_t lines_per_group = 20;
constexpr std::size_t line_count = 100'000;

// Twenty lines: a SUB with a block IF, a DIM, a FOR loop and a SELECT CASE.
std::string generated_program() {
    std::string text;
    // A group with a four-digit number takes about 415 bytes, so the 5,000 groups come to some 2.1
    // MB and fit the 3.2 MB reserved without regrowing.
    text.reserve(line_count * 32);
    for (std::size_t group = 0; group < line_count / lines_per_group; ++group) {
        // Keeps the definitions distinct: group 7 defines Update7 and arr7.
        const std::string n = std::to_string(group);
        text += "' group " + n + "\n";
        text += "SUB Update" + n + "(byval dt, hp)\n";
        text += "  x" + n + " = x" + n + " + dt * 2.5 - (hp MOD 3)\n";
        text += "  IF x" + n + " > 100 AND NOT done THEN\n";
        text += "    x" + n + " = 0\n";
        text += "  ELSEIF x" + n + " < -5 THEN\n";
        text += "    PRINT \"low\"; x" + n + "\n";
        text += "  ELSE\n";
        text += "    y = grid(i, j).hp + f(1, 2)\n";
        text += "  END IF\n";
        text += "END SUB\n";
        text += "DIM arr" + n + "(10) AS integer\n";
        text += "FOR i = 1 TO 10 STEP 2\n";
        text += "  arr" + n + "(i) = i * i\n";
        text += "NEXT i\n";
        text += "SELECT CASE k\n";
        text += "CASE 1 TO 5, 9\n";
        text += "  CALL Update" + n + "(0.016, 3)\n";
        text += "CASE ELSE\n";
        text += "  t$ = \"name\" + STR$(i)\n";
        text += "END SELECT\n";
    }
    return text;
}

const std::string& program_text() {
    // Built on the first call and kept until the process ends, so it outlives every tree parsed
    // from it.
    static const std::string text = generated_program();
    return text;
}

core::ParseTree parse_program() {
    core::ParseResult parsed = core::parse(core::Rule::program, program_text());
    // Timings of a failed parse would mean nothing, so the whole process stops.
    if (std::holds_alternative<core::ParseError>(parsed)) std::abort();
    return std::get<core::ParseTree>(std::move(parsed));
}

double peak_resident_megabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void report(benchmark::State& state) {
    state.counters["lines"] = static_cast<double>(line_count);
    // The library multiplies the count by the iterations and divides by the time: 10 iterations in
    // 2 s give 500,000 per second.
    state.counters["lines_per_s"] = benchmark::Counter(
        static_cast<double>(line_count), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MB"] = peak_resident_megabytes();
}

// Runs first, so that its peak memory is that of one parse and build.
void BM_ParseAndBuild(benchmark::State& state) {
    for (auto _ : state) {
        core::ParseTree tree = parse_program();
        velto::Result<Program> program = build_program(tree);
        if (!program) state.SkipWithError(program.error().c_str());
        benchmark::DoNotOptimize(program);
    }
    report(state);
}
// Registration order is run order, so this must stay above the other two: the peak never falls,
// and each later benchmark reports at least the peak reached before it.
BENCHMARK(BM_ParseAndBuild)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Parse(benchmark::State& state) {
    for (auto _ : state) {
        core::ParseTree tree = parse_program();
        benchmark::DoNotOptimize(tree);
    }
    report(state);
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_Build(benchmark::State& state) {
    // Parsed before the loop, so only building, and freeing the program, is timed.
    const core::ParseTree tree = parse_program();
    for (auto _ : state) {
        velto::Result<Program> program = build_program(tree);
        if (!program) state.SkipWithError(program.error().c_str());
        benchmark::DoNotOptimize(program);
    }
    report(state);
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::ast
