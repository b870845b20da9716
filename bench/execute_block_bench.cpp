// execute_block over a body of about 90,000 simple statements: assignments with arithmetic,
// array reads and writes, and a FUNCTION call.
#include <benchmark/benchmark.h>

#include "veltocore/ast/tree_builders.hpp"
#include "veltocore/eval/walker/execute.hpp"

namespace velto::core {
namespace {

using namespace ast::builders;

using Op = ast::BinaryOp;

// Nine statements per group, one of them calling a two-line FUNCTION.
ast::Block make_body(std::size_t groups) {
    ast::Block body;
    body.reserve(groups * 9);
    std::size_t line = 1;
    for (std::size_t g = 0; g < groups; ++g) {
        body.push_back(assign(lv("X"), bin(Op::Add, var("X"), num(1)), line++));
        body.push_back(
            assign(lv("Y"), bin(Op::Sub, bin(Op::Mul, var("X"), num(2)), var("Y")), line++));
        body.push_back(
            assign(lv("I"), bin(Op::Mod, bin(Op::Add, var("I"), num(1)), num(100)), line++));
        body.push_back(assign(lv_sub(lv("A"), exprs(var("I"))), var("X"), line++));
        body.push_back(assign(lv("Z"), bin(Op::Add, call("A", exprs(var("I"))), var("Y")), line++));
        body.push_back(assign(lv("F"), bin(Op::Div, var("Z"), num(3)), line++));
        body.push_back(assign(lv("K"), bin(Op::IntDiv, var("Z"), num(7)), line++));
        body.push_back(assign(lv("T"), bin(Op::Lt, var("X"), var("Y")), line++));
        body.push_back(assign(lv("W"), call("TWICE", exprs(var("X"))), line++));
    }
    return body;
}

ast::Statement twice_definition() {
    ast::Block body;
    body.push_back(assign(lv("TWICE"), bin(Op::Mul, var("N"), num(2)), 1));
    ast::FunctionDef def{
        ast::Name("TWICE"), {ast::Param{ast::Name("N"), false, true}}, std::move(body)};
    return ast::Statement{ast::StatementKind(std::move(def)), ast::SourcePosition{nullptr, 1, 1}};
}

void BM_ExecuteBlock(benchmark::State& state) {
    auto interpreter = Interpreter::create({});
    ast::Block setup;
    setup.push_back(twice_definition());
    execute_block(setup, *interpreter);
    interpreter->assign_variable(
        "A",
        Value::from_array(ArrayRef::make(Array::make(std::vector<std::uint64_t>{100}, Value()))));
    // The same 90,000 statements per pass: one body of 9,000 groups, or a smaller body run
    // several times (which shows how much of the time goes to reading a large tree).
    const auto groups = static_cast<std::size_t>(state.range(0));
    const ast::Block body = make_body(groups);
    const std::size_t repeats = 9'000 / groups;
    std::uint64_t statements = 0;
    for (auto _ : state) {
        interpreter->reset_statement_budget();
        const std::uint64_t before = interpreter->shared().statement_counter.load();
        for (std::size_t r = 0; r < repeats; ++r) execute_block(body, *interpreter);
        statements += interpreter->shared().statement_counter.load() - before;
    }
    if (interpreter->stop_requested()) state.SkipWithError("the run stopped with a runtime error");
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
    state.counters["top-level/s"] = benchmark::Counter(
        static_cast<double>(body.size() * repeats) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExecuteBlock)->Arg(9'000)->Arg(90)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::core

BENCHMARK_MAIN();
