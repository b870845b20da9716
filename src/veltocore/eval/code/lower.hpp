// The lowering pass: one walk over a routine body or a block that gives its Code (code.hpp).
//
// Statements lowered: assignments (to a variable, a variable's cell or member, a member of a
// cell; deeper targets are given to the tree walker's assignment), IF, SELECT CASE, FOR, WHILE,
// DO, EXIT, GOTO and labels, RETURN and EXIT SUB / FUNCTION in a routine's body, CALL and the
// statements that do nothing. Every other statement keeps its start in the code and is carried
// out by the tree walker (Walk). Expressions lowered: literals of numbers and texts, variables,
// the operators, calls (routines, array cells, object members), members; the rest (ranges,
// coordinates, mutations, object and array literals, dereferences, subscripts of anything but a
// name) is evaluated whole by the tree walker (Eval).
//
// Names are resolved here where the language lets them be: a routine's parameters become
// frame slots (their bindings, found when the body starts); every other name becomes the run's
// symbol for it, and which variable that stands for (the thread's innermost local, else the
// global) is looked up at each access, so dynamic scoping keeps its meaning. GOTO labels are
// resolved to instructions.
#pragma once

#include <memory>

#include "veltocore/eval/code/code.hpp"

namespace velto::core::code {

[[nodiscard]] std::unique_ptr<Code> lower_routine(const Callable& routine,
                                                  Interpreter& interpreter);
[[nodiscard]] std::unique_ptr<Code> lower_block(const ast::Block& block, Way way,
                                                Interpreter& interpreter);

}  // namespace velto::core::code
