// What the interpreter holds of the debugger: a shared handle to the run's one Debugger
// (debug/debugger.hpp), which the run loop asks before each statement and the DEBUGGER
// statement enters.
#pragma once

namespace velto::core {

class Debugger;

// The preprocessor's line map is never attached (statements already carry their source lines).
struct LineMapHandle {};

}  // namespace velto::core
