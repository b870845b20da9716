// The executor of lowered code: a threaded interpreter over a Code's instructions (each one
// jumps straight to the next one's work), with registers and activations on a stack of the
// context's own. A call of a user routine from lowered code pushes an activation and goes on in
// the callee's code on the same native frame; a call from the tree walker, and every block the
// walker hands over, starts a run of its own.
//
// A failure that a Value operation raises while a statement runs (a value too large, memory run
// out) is reported as the tree walker reports it, and the statement goes no further.
#pragma once

#include "veltocore/eval/code/code.hpp"
#include "veltocore/scheduling/schedule_tables.hpp"

namespace velto::core::code {

// The program's own statements, as run_program runs them after its start.
void run_program_code(const Code& code, Interpreter& interpreter);
// A routine's body for its caller (a RETURN is left as the pending return value, as the tree
// walker leaves it) or a block of a compound statement. `stop`: a thread's stop request, looked
// at before each statement of the body's own list.
void run_block(const Code& code, Interpreter& interpreter, const StopFlag* stop);

}  // namespace velto::core::code
