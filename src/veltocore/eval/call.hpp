// Switches of the call protocol's short paths, for tests and benchmarks that compare them with
// the general way.
#pragma once

#include <atomic>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/interpreter.hpp"

namespace velto::core {

// `TARGET = F(arguments)` with F a one-line FUNCTION over numbers and every argument a number
// read or computed without effects: the call's value worked out from the argument values and
// stored; `TARGET = A(indices)` with A an array variable and no routine of its name: the cell
// stored. False, with nothing evaluated or changed, when the general way must do it.
[[nodiscard]] bool assign_quick_call(const ast::Name& target, const ast::Call& call,
                                     Interpreter& interpreter);

// Off, a call of a one-line FUNCTION over numbers binds its parameters and runs its statement
// as any other call does, instead of working its value out from the arguments directly.
namespace detail {
inline std::atomic<bool> g_quick_result_calls{true};
}  // namespace detail
inline void set_quick_result_calls_enabled(bool enabled) noexcept {
    detail::g_quick_result_calls.store(enabled, std::memory_order_relaxed);
}
[[nodiscard]] inline bool quick_result_calls_enabled() noexcept {
    return detail::g_quick_result_calls.load(std::memory_order_relaxed);
}

}  // namespace velto::core
