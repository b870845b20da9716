// What the debugger and its client say to each other: the commands a client hands in
// (`DebugCommand`), what the debugger reports back (`DebugEvent`, with the answer records), and
// why a thread stopped (`StopReason`). Kinds are numbered in list order; the number is the tag.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/closed_union.hpp"
#include "veltobase/record_fields.hpp"

namespace velto::core {

namespace stop_reason {
struct Breakpoint {
    VELTO_NO_FIELDS(Breakpoint);
};
struct Step {
    VELTO_NO_FIELDS(Step);
};
struct Pause {
    VELTO_NO_FIELDS(Pause);
};
struct Entry {
    VELTO_NO_FIELDS(Entry);
};
struct Exception {
    std::string message{};
    VELTO_FIELDS(Exception, message);
};
}  // namespace stop_reason

#define VELTO_STOP_REASON_KINDS(X) \
    X(0, stop_reason::Breakpoint)  \
    X(1, stop_reason::Step)        \
    X(2, stop_reason::Pause)       \
    X(3, stop_reason::Entry)       \
    X(4, stop_reason::Exception)

VELTO_CLOSED_UNION(StopReason, VELTO_STOP_REASON_KINDS);

// The name a client shows: "breakpoint", "step", "pause", "entry", "exception".
[[nodiscard]] std::string_view stop_reason_name(const StopReason& reason);

// ---- answer records (owned copies)
struct BreakpointRecord {
    std::optional<std::string> file{};
    std::uint64_t line = 0;
    VELTO_FIELDS(BreakpointRecord, file, line);
};
struct VariableRecord {
    std::string name{};
    std::string value{};  // format_debug_value
    std::string type_name{};
    std::string scope{};
    VELTO_FIELDS(VariableRecord, name, value, type_name, scope);
};
struct StackFrameRecord {
    std::string name{};
    std::optional<std::string> file{};
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    VELTO_FIELDS(StackFrameRecord, name, file, line, column);
};
struct ThreadRecord {
    std::string id{};  // ThreadId(N)
    std::string name{};
    std::uint64_t depth = 0;
    std::uint64_t variable_count = 0;
    VELTO_FIELDS(ThreadRecord, id, name, depth, variable_count);
};

namespace debug_command {
struct SetBreakpoint {
    std::uint64_t line = 0;
    std::optional<std::string> file{};  // none: any file
    VELTO_FIELDS(SetBreakpoint, line, file);
};
struct RemoveBreakpoint {
    std::uint64_t line = 0;
    std::optional<std::string> file{};
    VELTO_FIELDS(RemoveBreakpoint, line, file);
};
struct ListBreakpoints {
    VELTO_NO_FIELDS(ListBreakpoints);
};
struct Continue {
    VELTO_NO_FIELDS(Continue);
};
struct StepIn {
    VELTO_NO_FIELDS(StepIn);
};
struct StepOver {
    VELTO_NO_FIELDS(StepOver);
};
struct StepOut {
    VELTO_NO_FIELDS(StepOut);
};
struct Pause {
    VELTO_NO_FIELDS(Pause);
};
// The text is looked up as a variable name; nothing is evaluated.
struct Evaluate {
    std::string expression{};
    VELTO_FIELDS(Evaluate, expression);
};
struct FindVariable {
    std::string name{};
    VELTO_FIELDS(FindVariable, name);
};
struct Locals {
    VELTO_NO_FIELDS(Locals);
};
struct Globals {
    VELTO_NO_FIELDS(Globals);
};
struct AllVariables {
    VELTO_NO_FIELDS(AllVariables);
};
struct StackTrace {
    VELTO_NO_FIELDS(StackTrace);
};
struct Threads {
    VELTO_NO_FIELDS(Threads);
};
struct Terminate {
    VELTO_NO_FIELDS(Terminate);
};
}  // namespace debug_command

#define VELTO_DEBUG_COMMAND_KINDS(X)      \
    X(0, debug_command::SetBreakpoint)    \
    X(1, debug_command::RemoveBreakpoint) \
    X(2, debug_command::ListBreakpoints)  \
    X(3, debug_command::Continue)         \
    X(4, debug_command::StepIn)           \
    X(5, debug_command::StepOver)         \
    X(6, debug_command::StepOut)          \
    X(7, debug_command::Pause)            \
    X(8, debug_command::Evaluate)         \
    X(9, debug_command::FindVariable)     \
    X(10, debug_command::Locals)          \
    X(11, debug_command::Globals)         \
    X(12, debug_command::AllVariables)    \
    X(13, debug_command::StackTrace)      \
    X(14, debug_command::Threads)         \
    X(15, debug_command::Terminate)

VELTO_CLOSED_UNION(DebugCommand, VELTO_DEBUG_COMMAND_KINDS);

namespace debug_event {
// In `Stopped`, file, line and column are the statement's own; source_text is its line as the
// file holds it, untrimmed.
struct Stopped {
    std::optional<std::string> file{};
    std::optional<std::string> source_text{};
    StopReason reason{};
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    VELTO_FIELDS(Stopped, file, source_text, reason, line, column);
};
struct Continued {
    VELTO_NO_FIELDS(Continued);
};
struct BreakpointSet {
    std::optional<std::string> file{};
    std::uint64_t line = 0;
    bool added = false;  // false when the entry was there already
    VELTO_FIELDS(BreakpointSet, file, line, added);
};
struct BreakpointRemoved {
    std::optional<std::string> file{};
    std::uint64_t line = 0;
    VELTO_FIELDS(BreakpointRemoved, file, line);
};
struct Breakpoints {
    std::vector<BreakpointRecord> entries{};
    VELTO_FIELDS(Breakpoints, entries);
};
struct Evaluated {
    std::string expression{};
    std::string value{};
    std::string type_name{};
    bool found = false;
    VELTO_FIELDS(Evaluated, expression, value, type_name, found);
};
struct Variables {
    std::vector<VariableRecord> records{};
    VELTO_FIELDS(Variables, records);
};
struct StackTrace {
    std::vector<StackFrameRecord> frames{};
    VELTO_FIELDS(StackTrace, frames);
};
struct Threads {
    std::vector<ThreadRecord> threads{};
    VELTO_FIELDS(Threads, threads);
};
struct Terminated {
    std::string reason{};
    VELTO_FIELDS(Terminated, reason);
};
// Output for the client to show; the debugger itself never sends it.
struct Output {
    std::string text{};
    VELTO_FIELDS(Output, text);
};
}  // namespace debug_event

#define VELTO_DEBUG_EVENT_KINDS(X)       \
    X(0, debug_event::Stopped)           \
    X(1, debug_event::Continued)         \
    X(2, debug_event::BreakpointSet)     \
    X(3, debug_event::BreakpointRemoved) \
    X(4, debug_event::Breakpoints)       \
    X(5, debug_event::Evaluated)         \
    X(6, debug_event::Variables)         \
    X(7, debug_event::StackTrace)        \
    X(8, debug_event::Threads)           \
    X(9, debug_event::Terminated)        \
    X(10, debug_event::Output)

VELTO_CLOSED_UNION(DebugEvent, VELTO_DEBUG_EVENT_KINDS);

}  // namespace velto::core
