// FOR EACH with its body's passes run from loop code (body_code.hpp), as a FOR's are: the
// elements are taken as the tree walker takes them (a copy of the array's cells, or of the
// object's members, made once when the loop starts, so that what the body writes is not seen),
// and each is bound to the loop's own local before its pass as the walker binds it; a number
// given over a number is written where the local is.
#pragma once

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// Runs the FOR EACH over `collection`, an array or an object, to its end; false (nothing run)
// when its body has no loop code or its variables are not plain locals, for the tree walker to
// run it.
[[nodiscard]] bool run_each_on_code(const ast::ForEach& loop, const Value& collection,
                                    Interpreter& interpreter);

}  // namespace velto::core
