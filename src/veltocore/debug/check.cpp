// The check before every statement: commands that arrived while the program runs, the entry
// stop, the step mode and the breakpoints, in that order.
#include <variant>

#include "veltocore/debug/debugger.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

thread_local bool Debugger::pause_asked_ = false;

bool Debugger::check_everything(const ast::SourcePosition& position, Interpreter& interpreter) {
    if (client_ && client_->has_pending_command()) [[unlikely]] {
        switch (take_running_commands(interpreter)) {
            case Drained::Pause:
                pause_asked_ = true;
                return true;
            case Drained::Stopped:
                return false;
            case Drained::Nothing:
                break;
        }
    }
    if (stop_on_entry_.load()) [[unlikely]]
        return true;
    const std::uint64_t step = step_.load();
    if ((step & kModeMask) != static_cast<std::uint64_t>(StepMode::Run)) [[unlikely]] {
        if (stops_by_step(step, interpreter)) return true;
    }
    return breakpoints_.matches(position.file.get(), position.line);
}

bool Debugger::stops_by_step(std::uint64_t step, const Interpreter& interpreter) const {
    const std::uint64_t depth = interpreter.call_stack_depth();
    const std::uint64_t step_depth = step >> kDepthShift;
    switch (static_cast<StepMode>(step & kModeMask)) {
        case StepMode::StepIn:
            return true;
        case StepMode::StepOver:
            return depth <= step_depth;
        case StepMode::StepOut:
            return depth < step_depth;
        case StepMode::Run:
            break;
    }
    return false;
}

Debugger::Drained Debugger::take_running_commands(Interpreter& interpreter) {
    // A paused thread serves the client: whatever waits is meant for it. So does the thread
    // about to stop on entry, which a client may already query, having been told of the stop.
    if (waiting_.load() != 0 || stop_on_entry_.load()) return Drained::Nothing;
    std::unique_lock lock(poll_lock_);
    if (waiting_.load() != 0) return Drained::Nothing;
    Drained result = Drained::Nothing;
    while (result == Drained::Nothing && client_->has_pending_command()) {
        std::optional<DebugCommand> command = client_->poll_debug_command();
        if (!command) continue;
        std::visit(
            [&](auto& taken) {
                using Command = std::decay_t<decltype(taken)>;
                if constexpr (std::is_same_v<Command, debug_command::SetBreakpoint>) {
                    (void)breakpoints_.insert(
                        make_breakpoint_location(std::move(taken.file), taken.line));
                } else if constexpr (std::is_same_v<Command, debug_command::RemoveBreakpoint>) {
                    (void)breakpoints_.remove(
                        make_breakpoint_location(std::move(taken.file), taken.line));
                } else if constexpr (std::is_same_v<Command, debug_command::Pause>) {
                    result = Drained::Pause;
                } else if constexpr (std::is_same_v<Command, debug_command::Terminate>) {
                    // An editor's Stop ends the game, also while it runs.
                    interpreter.request_stop();
                    result = Drained::Stopped;
                }
                // Resumes, steps and queries: no thread is paused, so nothing to resume or
                // answer.
            },
            command->as_variant());
    }
    lock.unlock();
    if (result == Drained::Stopped)
        client_->on_debug_event(debug_event::Terminated{"User terminated"});
    return result;
}

}  // namespace velto::core
