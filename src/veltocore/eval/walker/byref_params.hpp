// Which BYREF parameters of a routine need an alias of the caller's variable while a call runs.
//
// An alias makes an assignment to the parameter change the caller's variable at once. Only an
// assignment statement of the routine's own body stores through it (a routine the body calls
// stores through its own aliases, if any), so a BYREF parameter the body never assigns needs no
// alias: the call writes it back to the caller's variable when it ends, as it does any other.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "veltocore/eval/state/function_table.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// Bit i set when the body may assign parameter i through an alias (every bit for a body with
// a statement this does not know, or for parameters past the 64th).
[[nodiscard]] std::uint64_t byref_parameters_assigned(const std::vector<ast::Statement>& body,
                                                      const std::vector<Parameter>& params);

// Whether nothing could see the caller's variable `outer` (a name, upper-cased) while a call
// of `routine` runs, so that writing the parameter back when the call ends gives what an
// alias would: the body runs no user routine (only assignments to variables and cells, IFs,
// FOR, WHILE and DO loops and their exits over literals, variables, operators and array
// cells) and names no variable or array called `outer`. The caller makes sure that nothing
// else can look in (a debugger, a trace, another context).
[[nodiscard]] bool byref_alias_unseen(const Callable& routine, std::string_view outer,
                                      Interpreter& interpreter);

// Whether a call must alias parameter `index` to the plain variable it is given.
[[nodiscard]] inline bool needs_byref_alias(const Callable& routine, std::size_t index) noexcept {
    return index >= 64 || (routine.byref_assigned >> index & 1u) != 0;
}

}  // namespace velto::core
