// The debugger's answers to a client's queries while a thread is paused: plain maps from the
// interpreter's and the variable registry's listings to the answer records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/debug/breakpoints.hpp"
#include "veltocore/debug/debug_protocol.hpp"
#include "veltocore/debug/debugger.hpp"
#include "veltocore/eval/state/variable_registry.hpp"

namespace velto::core {

[[nodiscard]] std::vector<BreakpointRecord> breakpoint_records(
    const std::vector<BreakpointLocation>& entries);

// How a variable record names its scope.
enum class ScopeText {
    Owner,   // "thread ThreadId(N)" for a thread's local, "global"
    Local,   // "local" for every entry
    Global,  // "global" for every entry
    Depth,   // "scope N" (the scope's depth) for a local, "global"
};
[[nodiscard]] std::vector<VariableRecord> variable_records(
    const std::vector<VariableEntry>& entries, ScopeText scope);

// The stopped statement first, named after the innermost routine ("main" at the top level) with
// its file, line and column; then the routines that called it, innermost first, without a place.
// `call_stack` lists the routines outermost first.
[[nodiscard]] std::vector<StackFrameRecord> stack_frames(const std::vector<std::string>& call_stack,
                                                         const DebugLocation& stopped);

// Every thread that owns a scope stack, in the registry's order; `current` is named "current",
// the others "thread-ThreadId(N)". A thread gets its stack at its first local, so a caller that
// has run only top-level code registers itself first (ensure_thread_stack) to be listed.
[[nodiscard]] std::vector<ThreadRecord> thread_records(const VariableRegistry& registry,
                                                       std::uint64_t current);

// The variable of that name as a statement reading it would get it (names ignore letter case),
// and whether the registry holds one of that name.
[[nodiscard]] debug_event::Evaluated evaluate_name(Interpreter& interpreter,
                                                   std::string_view expression);

}  // namespace velto::core
