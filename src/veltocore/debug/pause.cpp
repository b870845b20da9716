// A stop in programmatic mode: report it, then serve the client's commands until one resumes
// or terminates the run. Without a client the console takes over.
#include <chrono>
#include <thread>
#include <utility>
#include <variant>

#include "veltocore/ast/program.hpp"
#include "veltocore/debug/answers.hpp"
#include "veltocore/debug/console.hpp"
#include "veltocore/debug/debugger.hpp"
#include "veltocore/debug/source_line.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// Runs on the thread that stopped and returns when that thread may go on. The order matters: take
// the one-time flags, count this thread as waiting, report the stop, then serve commands.
void Debugger::pause(const ast::Statement& statement, Interpreter& interpreter) {
    // Both flags are taken and cleared in one step and before any branch, so a console stop uses
    // them up too. If two threads stop at once, only one gets the entry stop; the other reports
    // its own reason.
    const bool entry = stop_on_entry_.exchange(false);
    const bool asked = std::exchange(pause_asked_, false);
    if (!programmatic_) {
        debug_console(*this, statement, interpreter);
        return;
    }
    if (!client_) {
        write_console(console_.output,
                      "[debug] Programmatic mode has no client, using interactive\n");
        debug_console(*this, statement, interpreter);
        return;
    }
    const DebugLocation location = current_location(statement.position);
    // The first match wins: entry, then an asked pause, then a step. A breakpoint reached while
    // StepOver is in force is therefore reported as "step"; Breakpoint is left for stops in mode
    // Run, a DEBUGGER statement included.
    StopReason reason = stop_reason::Breakpoint{};
    if (entry)
        reason = stop_reason::Entry{};
    else if (asked)
        reason = stop_reason::Pause{};
    else if (step_mode() != StepMode::Run)
        reason = stop_reason::Step{};
    // Read before the lock is taken, so that file access does not hold up threads that want
    // poll_lock_.
    std::optional<std::string> source_text = read_source_line(statement.position);
    {
        // From here on no running thread takes a command from the client.
        std::lock_guard lock(poll_lock_);
        // Counted before Stopped is sent: a client may answer the event at once, and its command
        // must already be reserved for paused threads.
        waiting_.fetch_add(1);
    }
    // The lock was released at the end of the block above, as DebugClient expects to be called
    // with no debugger lock held.
    client_->on_debug_event(debug_event::Stopped{
        location.file, std::move(source_text), std::move(reason), location.line, location.column});
    // The serving loop runs only while this flag is set, so it has to be stored before the call.
    paused_.store(true);
    serve_while_paused(interpreter, location);
    // Once the count is back to 0, running threads may take commands from the client again.
    waiting_.fetch_sub(1);
}

void Debugger::serve_while_paused(Interpreter& interpreter, const DebugLocation& stopped) {
    // A resume given to any paused thread clears the flag for all of them; a stop or an end set
    // elsewhere is seen within about a millisecond.
    while (paused_.load()) {
        if (interpreter.stop_requested() || interpreter.ended()) return;
        // One command per round, with the flag and the stop tested again in between: if Continue
        // and Locals are queued, this thread takes Continue and leaves the loop without taking
        // Locals.
        std::optional<DebugCommand> command = client_->poll_debug_command();
        if (!command) {
            // The poll never blocks, so the sleep keeps the wait from spinning. Away covers just
            // the sleep: continue ends its scope before the loop tests the flag again.
            TurnTaking::Away away(interpreter.shared().turns);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        handle_paused_command(std::move(*command), interpreter, stopped);
    }
}

// Picks the branch by the command's type at compile time. The command is held by value and visited
// as a mutable reference, so a branch can move its strings into the answer.
void Debugger::handle_paused_command(DebugCommand command, Interpreter& interpreter,
                                     const DebugLocation& stopped) {
    VariableRegistry& registry = interpreter.registry();
    // The step word is stored before the flag drops, so a thread released by the flag already runs
    // under the new mode. Continued is sent once, by the thread that took the command, even when
    // several threads go on.
    auto resume = [&](StepMode mode) {
        resume_with(mode, interpreter);
        paused_.store(false);
        client_->on_debug_event(debug_event::Continued{});
    };
    std::visit(
        [&](auto& taken) {
            using Command = std::decay_t<decltype(taken)>;
            namespace cmd = debug_command;
            namespace event = debug_event;
            if constexpr (std::is_same_v<Command, cmd::SetBreakpoint>) {
                // The file is passed unmoved here because the answer below moves it out.
                const bool added =
                    breakpoints_.insert(make_breakpoint_location(taken.file, taken.line));
                client_->on_debug_event(
                    event::BreakpointSet{std::move(taken.file), taken.line, added});
            } else if constexpr (std::is_same_v<Command, cmd::RemoveBreakpoint>) {
                (void)breakpoints_.remove(make_breakpoint_location(taken.file, taken.line));
                // Sent whether or not the entry existed; the result of remove is dropped.
                client_->on_debug_event(
                    event::BreakpointRemoved{std::move(taken.file), taken.line});
            } else if constexpr (std::is_same_v<Command, cmd::ListBreakpoints>) {
                client_->on_debug_event(
                    event::Breakpoints{breakpoint_records(breakpoints_.list())});
            } else if constexpr (std::is_same_v<Command, cmd::Continue>) {
                resume(StepMode::Run);
            } else if constexpr (std::is_same_v<Command, cmd::StepIn>) {
                resume(StepMode::StepIn);
            } else if constexpr (std::is_same_v<Command, cmd::StepOver>) {
                resume(StepMode::StepOver);
            } else if constexpr (std::is_same_v<Command, cmd::StepOut>) {
                resume(StepMode::StepOut);
            } else if constexpr (std::is_same_v<Command, cmd::Pause>) {
                // Already paused.
            } else if constexpr (std::is_same_v<Command, cmd::Evaluate>) {
                client_->on_debug_event(evaluate_name(interpreter, taken.expression));
            } else if constexpr (std::is_same_v<Command, cmd::FindVariable>) {
                client_->on_debug_event(event::Variables{
                    variable_records(registry.find_variables(taken.name), ScopeText::Owner)});
            } else if constexpr (std::is_same_v<Command, cmd::Locals>) {
                // These are the locals of the thread that took the command; with several threads
                // paused, that is whichever polled first.
                client_->on_debug_event(event::Variables{
                    variable_records(registry.thread_locals(VariableRegistry::current_thread_id()),
                                     ScopeText::Local)});
            } else if constexpr (std::is_same_v<Command, cmd::Globals>) {
                client_->on_debug_event(
                    event::Variables{variable_records(registry.globals(), ScopeText::Global)});
            } else if constexpr (std::is_same_v<Command, cmd::AllVariables>) {
                client_->on_debug_event(event::Variables{
                    variable_records(registry.visible_variables(), ScopeText::Depth)});
            } else if constexpr (std::is_same_v<Command, cmd::StackTrace>) {
                client_->on_debug_event(
                    event::StackTrace{stack_frames(interpreter.call_stack(), stopped)});
            } else if constexpr (std::is_same_v<Command, cmd::Threads>) {
                client_->on_debug_event(
                    event::Threads{thread_records(registry, registry.ensure_thread_stack())});
            } else if constexpr (std::is_same_v<Command, cmd::Terminate>) {
                // The stop is requested before the flag drops, so threads that the flag releases
                // do not get ahead of the request. The step word stays as it was, and the client
                // gets Terminated in place of Continued.
                interpreter.request_stop();
                paused_.store(false);
                client_->on_debug_event(event::Terminated{"User terminated"});
            } else {
                // The condition depends on Command, so it fails only when a kind without a branch
                // above gets here; a new command kind thus breaks the build until it is handled.
                static_assert(sizeof(Command) == 0, "a debug command without its handling");
            }
        },
        command.as_variant());
}

}  // namespace velto::core
