// Calls of a NAMESPACE's routines that need no namespace. A routine defined inside `NAMESPACE M`
// runs with M entered, where a name N of its body is read as M.N whenever M.N has a variable,
// a new variable is made as M.N, and a routine called by its short name is looked for as M.N
// first. Where none of those can happen on a call (no M.N variable of any name the body
// mentions, no routine called but builtins, nothing that lets other code run before the call
// ends), entering M changes nothing but the names the call stack shows: such a call runs the
// routine's plain twin, the same body called as if defined outside the namespace, which the
// compiled call forms take as they take any plain routine.
#pragma once

#include <cstddef>

#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// The plain twin of the dotted user routine `routine` for a call with `arguments` arguments
// made from outside any namespace, or null when the call must enter the namespace (or the twin
// would show: a debugger, a trace, a wrong argument count, which reports the routine's name).
[[nodiscard]] const Callable* namespace_free_twin(const Callable& routine, std::size_t arguments,
                                                  Interpreter& interpreter);
// The same for a call made from inside the routine's own namespace, for code that works the
// twin's result out in place: a call of the twin itself would read its result under the
// namespace, where the routine's own call finds it under the dotted name.
[[nodiscard]] const Callable* namespace_free_twin_within(const Callable& routine,
                                                         std::size_t arguments,
                                                         Interpreter& interpreter);

}  // namespace velto::core
