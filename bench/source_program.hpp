// BASIC source parsed into a program tree, and a benchmark loop that runs it to its end on one
// interpreter and reports a rate of the work each run does.
#pragma once

#include <benchmark/benchmark.h>

#include <string_view>
#include <variant>

#include "veltocore/ast/build.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::core::bench {

inline ast::Program parsed(std::string_view source) {
    core::ParseResult result = core::parse(core::Rule::program, source);
    return std::move(*ast::build_program(std::get<core::ParseTree>(result)));
}

// `per_run` of `counter` (statements, calls ...) are done by each run of the program.
inline void run_source(benchmark::State& state, std::string_view source, double per_run,
                       const char* counter) {
    const ast::Program program = parsed(source);
    auto interpreter = Interpreter::create({});
    for (auto _ : state) {
        interpreter->reset_statement_budget();
        execute_block(program.statements, *interpreter);
    }
    if (interpreter->stop_requested()) state.SkipWithError("the program reported a runtime error");
    state.counters[counter] = benchmark::Counter(per_run * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

}  // namespace velto::core::bench
