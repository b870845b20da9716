// execute_block over 1,000 copies of one statement shape, to show what each shape costs:
// a variable update, an array write, an array read, a FUNCTION call, a builtin call and an array
// read in arithmetic.
#include <benchmark/benchmark.h>

#include "veltocore/ast/tree_builders.hpp"
#include "veltocore/eval/walker/execute.hpp"

namespace velto::core {
namespace {

using Op = ast::BinaryOp;

using namespace ast::builders;

ast::Statement shape(int which) {
    switch (which) {
        case 0:
            return assign(lv("X"), bin(Op::Add, var("X"), num(1)));
        case 1:
            return assign(lv_sub(lv("A"), exprs(var("I"))), var("X"));
        case 2:
            return assign(lv("Z"), call("A", exprs(var("I"))));
        case 3:
            return assign(lv("W"), call("TWICE", exprs(var("X"))));
        case 4:
            return assign(lv("S"), call("SQR", exprs(var("X"))));
        default:
            return assign(lv("Z"), bin(Op::Add, call("A", exprs(var("I"))), var("X")));
    }
}

void BM_StatementShape(benchmark::State& state) {
    auto interpreter = Interpreter::create({});
    ast::Block setup;
    {
        ast::Block body;
        body.push_back(assign(lv("TWICE"), bin(Op::Mul, var("N"), num(2))));
        ast::FunctionDef def{
            ast::Name("TWICE"), {ast::Param{ast::Name("N"), false, true}}, std::move(body)};
        setup.push_back(ast::Statement{ast::StatementKind(std::move(def)), {nullptr, 1, 1}});
    }
    setup.push_back(assign(lv("I"), num(7)));
    setup.push_back(assign(lv("X"), num(3)));
    execute_block(setup, *interpreter);
    interpreter->assign_variable(
        "A",
        Value::from_array(ArrayRef::make(Array::make(std::vector<std::uint64_t>{100}, Value()))));
    ast::Block body;
    for (int i = 0; i < 1000; ++i) body.push_back(shape(static_cast<int>(state.range(0))));
    std::uint64_t statements = 0;
    for (auto _ : state) {
        interpreter->reset_statement_budget();
        execute_block(body, *interpreter);
        statements += body.size();
    }
    if (interpreter->stop_requested()) state.SkipWithError("the run stopped with a runtime error");
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
}
// 0: X = X + 1, 1: A(I) = X, 2: Z = A(I), 3: W = TWICE(X), 4: S = SQR(X), 5: Z = A(I) + X
BENCHMARK(BM_StatementShape)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velto::core

BENCHMARK_MAIN();
