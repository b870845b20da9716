/*
 * Builds the debugger, turns breakpoint text into table entries, and packs the step mode and depth
 * of a resume into the one atomic word that the per-statement check reads.
 */
#include "veltocore/debug/debugger.hpp"

#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

Debugger::Debugger(std::shared_ptr<DebugClient> client, ConsoleStreams console)
    : client_(std::move(client)), console_(console) {}

std::shared_ptr<Debugger> Debugger::with_client(std::shared_ptr<DebugClient> client,
                                                ConsoleStreams console) {
    // The constructor is private and so out of reach of std::make_shared, hence the plain new.
    return std::shared_ptr<Debugger>(new Debugger(std::move(client), console));
}

bool Debugger::add_breakpoint(std::string_view text) {
    std::optional<BreakpointLocation> location = parse_breakpoint_location(text);
    if (!location) return false;
    (void)breakpoints_.insert(std::move(*location));
    // Also true for a duplicate: the insert result is dropped.
    return true;
}

bool Debugger::remove_breakpoint(std::string_view text) {
    const std::optional<BreakpointLocation> location = parse_breakpoint_location(text);
    return location && breakpoints_.remove(*location);
}

DebugLocation Debugger::current_location(const ast::SourcePosition& position) {
    DebugLocation location;
    if (position.file) location.file = *position.file;
    location.line = position.line;
    location.column = position.column;
    return location;
}

void Debugger::resume_with(StepMode mode, const Interpreter& interpreter) noexcept {
    std::uint64_t depth = step_depth();
    if (mode == StepMode::StepOver || mode == StepMode::StepOut)
        depth = interpreter.call_stack_depth();
    // StepOver at call depth 3 stores 3 << 8 | 2 = 770. Run and StepIn keep the old depth, so a
    // Continue after that stores 768.
    step_.store(depth << kDepthShift | static_cast<std::uint64_t>(mode));
}

}  // namespace velto::core
