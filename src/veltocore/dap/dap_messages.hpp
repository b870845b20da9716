// The records of the debug adapter's conversation as they are read: a request and the argument
// records of the commands that take arguments. All are read with the strict record reader, so a
// repeated key is an error, unknown keys are skipped, the array-of-values form is accepted and
// integers are signed 64-bit without fractions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "veltobase/json_raw_value.hpp"
#include "veltobase/json_record.hpp"

namespace velto::core::dap {

// The arguments stay raw JSON text because their shape depends on the command; read_arguments
// decodes them once the handler has chosen the record type. Responses repeat seq and command, so
// both are required.
struct DapRequest {
    std::int64_t seq = 0;
    std::string type;
    std::string command;
    std::optional<json::RawValue> arguments;  // none: absent or null
};

// Only program must be given. The handler keeps this record until take_launch_arguments collects
// it.
struct LaunchArguments {
    std::string program;
    std::optional<std::string> game_dir;
    bool stop_on_entry = false;
    bool no_debug = false;
};

// Every field may be missing. Breakpoints are keyed by the last component of path, and by the
// empty string when there is no path.
struct Source {
    std::optional<std::string> name;
    std::optional<std::string> path;
    std::optional<std::int64_t> source_reference;
};

// Only line is required; it is the number handed to the debugger.
struct SourceBreakpoint {
    std::int64_t line = 0;
    std::optional<std::int64_t> column;
    std::optional<std::string> condition;
};

// The complete set for one source, not an addition to the earlier set.
struct SetBreakpointsArguments {
    Source source;
    std::vector<SourceBreakpoint> breakpoints;
};

// The reference is a number that scopes() gave out: 1 for locals, 2 for globals.
struct VariablesArguments {
    std::int64_t variables_reference = 0;
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> count;
};

// The expression is moved into the debugger's Evaluate command; the answer comes later as an
// Evaluated event.
struct EvaluateArguments {
    std::string expression;
    std::optional<std::int64_t> frame_id;
    std::optional<std::string> context;
};

// Ties each protocol key to its member. A missing required key fails the read, a missing optional
// one leaves none, and a defaulted one takes the value given here.
inline auto describe_json(json::For<DapRequest>) {
    return json::record("DapRequest", json::required("seq", &DapRequest::seq),
                        json::required("type", &DapRequest::type),
                        json::required("command", &DapRequest::command),
                        json::optional("arguments", &DapRequest::arguments));
}
// Keys keep the protocol's spelling, so "gameDir" fills game_dir. Both switches read as false when
// absent.
inline auto describe_json(json::For<LaunchArguments>) {
    return json::record("LaunchArguments", json::required("program", &LaunchArguments::program),
                        json::optional("gameDir", &LaunchArguments::game_dir),
                        json::defaulted("stopOnEntry", &LaunchArguments::stop_on_entry, false),
                        json::defaulted("noDebug", &LaunchArguments::no_debug, false));
}
inline auto describe_json(json::For<Source>) {
    return json::record("Source", json::optional("name", &Source::name),
                        json::optional("path", &Source::path),
                        json::optional("sourceReference", &Source::source_reference));
}
inline auto describe_json(json::For<SourceBreakpoint>) {
    return json::record("SourceBreakpoint", json::required("line", &SourceBreakpoint::line),
                        json::optional("column", &SourceBreakpoint::column),
                        json::optional("condition", &SourceBreakpoint::condition));
}
// A request without "breakpoints" reads as an empty list, which makes set_breakpoints clear that
// source.
inline auto describe_json(json::For<SetBreakpointsArguments>) {
    return json::record("SetBreakpointsArguments",
                        json::required("source", &SetBreakpointsArguments::source),
                        json::defaulted("breakpoints", &SetBreakpointsArguments::breakpoints,
                                        std::vector<SourceBreakpoint>{}));
}
inline auto describe_json(json::For<VariablesArguments>) {
    return json::record(
        "VariablesArguments",
        json::required("variablesReference", &VariablesArguments::variables_reference),
        json::optional("start", &VariablesArguments::start),
        json::optional("count", &VariablesArguments::count));
}
inline auto describe_json(json::For<EvaluateArguments>) {
    return json::record("EvaluateArguments",
                        json::required("expression", &EvaluateArguments::expression),
                        json::optional("frameId", &EvaluateArguments::frame_id),
                        json::optional("context", &EvaluateArguments::context));
}

// The arguments read as the record T; absent or null arguments fail as null does.
template <typename T>
[[nodiscard]] Result<T> read_arguments(const DapRequest& request) {
    // Reading the text "null" leaves the error message to the reader, so a command with missing
    // arguments fails through the same path as one with malformed arguments. The view borrows the
    // request's text only for this call.
    return json::read<T>(request.arguments ? std::string_view(request.arguments->text)
                                           : std::string_view("null"));
}

}  // namespace velto::core::dap
