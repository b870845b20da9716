// How the call protocol runs a user routine's body once its parameters are bound: from the
// body's register code when it has one (routine_code.cpp), else on the tree walker.
#pragma once

#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

void run_routine_body(const Callable& routine, Interpreter& interpreter);

}  // namespace velto::core
