// Whether a one-line FUNCTION may be worked out in place by its caller's compiled code, as its
// call would run it: loop code, slot code and the tree walker's compiled arithmetic ask it.
#pragma once

#include <cstddef>

#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// Whether no parameter of the routine is named like a constant or a pseudo-variable: each is a
// plain local of its call.
[[nodiscard]] bool plain_parameters(const Callable& routine);

// Whether a one-line FUNCTION computed in place (by loop code, slot code or compiled
// arithmetic) gives what its call would: the store of a result assigned by name makes the call's
// own local (no constant, global, pseudo-variable or visible local of the name; a RETURN stores
// nothing), its parameters are plain locals, and the call depth has room for the call and for
// those of the `nesting` FUNCTIONs computed in place around it.
[[nodiscard]] bool in_place_call(const Callable& function, std::size_t nesting,
                                 Interpreter& interpreter);

}  // namespace velto::core
