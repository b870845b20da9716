// Debugger: the one debugging state of a run, shared by every interpreter context (threads,
// timers, event handlers) through Interpreter::set_debugger. Before each statement the run loop
// asks `should_pause`; when it answers true, and at a DEBUGGER statement, the thread enters
// `pause`. A paused thread reports the stop to the client and serves its commands until one
// resumes or terminates the run; without a client it runs the text console (console.hpp) on
// standard input and standard error instead.
//
// The check in the common case (mode Run, no command waiting, no entry stop) is the client's
// pending test, two atomic loads and the test of one bit of the breakpoint table's line filter.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/ast/source_position.hpp"
#include "veltocore/debug/breakpoints.hpp"
#include "veltocore/debug/debug_client.hpp"

namespace velto::ast {
struct Statement;
}

namespace velto::core {

class Interpreter;

// How the statements after a resume are tested: Run stops only at breakpoints, StepIn at the
// next statement, StepOver at the next one at most as deep as the step depth, StepOut at the
// next one less deep.
enum class StepMode : std::uint8_t { Run = 0, StepIn = 1, StepOver = 2, StepOut = 3 };

// A statement's position as the debugger reports it.
struct DebugLocation {
    std::optional<std::string> file;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// Where the console reads and writes; the process's standard input and standard error unless a
// test gives others.
struct ConsoleStreams {
    std::FILE* input = stdin;
    std::FILE* output = stderr;
};

class Debugger {
  public:
    // Programmatic, reporting to `client`; without a client every stop runs the console.
    // Stops at the first statement checked until set_stop_on_entry(false).
    [[nodiscard]] static std::shared_ptr<Debugger> with_client(std::shared_ptr<DebugClient> client,
                                                               ConsoleStreams console = {});
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    [[nodiscard]] bool is_programmatic() const noexcept { return programmatic_; }
    // Set by the holder once, before the program starts.
    void set_stop_on_entry(bool stop) noexcept { stop_on_entry_.store(stop); }

    // ---- the per-statement hook and the stop (check.cpp, pause.cpp)
    [[nodiscard]] [[gnu::always_inline]] bool should_pause(const ast::SourcePosition& position,
                                                           Interpreter& interpreter) {
        // The common case inline: nothing waits, no entry stop, mode Run.
        if ((client_ && client_->has_pending_command()) || stop_on_entry_.load() ||
            (step_.load() & kModeMask) != static_cast<std::uint64_t>(StepMode::Run)) [[unlikely]]
            return check_everything(position, interpreter);
        return breakpoints_.matches(position.file.get(), position.line);
    }
    void pause(const ast::Statement& statement, Interpreter& interpreter);

    // ---- breakpoints as the console gives them ("12", "main.velto:12"); false for a text that
    // is not a location, and from remove for an entry that was not there
    bool add_breakpoint(std::string_view text);
    bool remove_breakpoint(std::string_view text);
    [[nodiscard]] std::vector<BreakpointLocation> list_breakpoints() const {
        return breakpoints_.list();
    }

    [[nodiscard]] static DebugLocation current_location(const ast::SourcePosition& position);

    // ---- step state and the paused flag (a thread waits in pause or in the console)
    [[nodiscard]] StepMode step_mode() const noexcept {
        return static_cast<StepMode>(step_.load() & kModeMask);
    }
    [[nodiscard]] std::uint64_t step_depth() const noexcept { return step_.load() >> kDepthShift; }
    // The step mode of a resume; StepOver and StepOut also record this context's call depth.
    void resume_with(StepMode mode, const Interpreter& interpreter) noexcept;
    [[nodiscard]] bool is_paused() const noexcept { return paused_.load(); }
    void set_paused(bool paused) noexcept { paused_.store(paused); }

    [[nodiscard]] const ConsoleStreams& console_streams() const noexcept { return console_; }

  private:
    Debugger(std::shared_ptr<DebugClient> client, ConsoleStreams console);

    // should_pause in full: commands, the entry stop, the step mode, the breakpoints.
    [[nodiscard]] bool check_everything(const ast::SourcePosition& position,
                                        Interpreter& interpreter);
    enum class Drained { Nothing, Pause, Stopped };
    Drained take_running_commands(Interpreter& interpreter);
    [[nodiscard]] bool stops_by_step(std::uint64_t step, const Interpreter& interpreter) const;
    void serve_while_paused(Interpreter& interpreter, const DebugLocation& stopped);
    void handle_paused_command(DebugCommand command, Interpreter& interpreter,
                               const DebugLocation& stopped);

    static constexpr std::uint64_t kModeMask = 0xff;
    static constexpr unsigned kDepthShift = 8;

    BreakpointTable breakpoints_;
    const std::shared_ptr<DebugClient> client_;
    // The step mode in the low byte, the step depth above it: one word, so that a check never
    // sees the mode of one resume with the depth of another.
    std::atomic<std::uint64_t> step_{0};
    const bool programmatic_ = true;
    std::atomic<bool> paused_{false};
    std::atomic<bool> stop_on_entry_{true};
    // Threads inside the programmatic pause. Running threads take commands from the client only
    // while it is 0, holding poll_lock_, under which a pausing thread counts itself: so no
    // command meant for a paused thread is ever taken by a running one.
    std::atomic<std::uint32_t> waiting_{0};
    std::mutex poll_lock_;
    // Set on the thread whose check took a Pause command, for the stop that follows on that
    // same thread to report the reason Pause.
    static thread_local bool pause_asked_;
    const ConsoleStreams console_;
};

}  // namespace velto::core
