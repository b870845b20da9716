// The call protocol's short paths for statements, and the switch that turns the quick calls off
// for tests and benchmarks that compare them with the general way.
#pragma once

#include <atomic>
#include <span>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// `TARGET = NAME(arguments)` for a name the routine cache knows, without the general
// evaluator's entry: a one-line FUNCTION over numbers whose arguments are all numbers read or
// computed without effects has its value worked out from them, any other routine is called as
// the general way calls it, and for no routine of the name, an array variable's cell is stored.
// False, with nothing evaluated or changed, when the general way must do it (a namespace, a
// name not in the cache, a text slice stored in place, no cell to read).
[[nodiscard]] bool assign_call(const ast::Name& target, const ast::Call& call,
                               Interpreter& interpreter);

// A CALL statement: as call_routine, without the routine's result where nothing would read it.
void call_statement(const ast::Name& name, std::span<const ast::Expr> args,
                    Interpreter& interpreter);

// Off (a run option, see CodePaths), a call of a one-line FUNCTION over numbers binds its
// parameters and runs its statement as any other call does, instead of working its value out
// from the arguments directly.
[[nodiscard]] inline bool quick_result_calls_enabled(Interpreter& interpreter) noexcept {
    return interpreter.shared().code_paths.quick_result_calls;
}

}  // namespace velto::core
