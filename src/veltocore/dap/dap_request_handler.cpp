/*
 * Dispatches editor requests by command name. Some are answered at once from fixed bodies or the
 * handler's own state; run control queues a debugger command and is acknowledged without waiting
 * for its effect. Requests for threads, frames, variables and values go through defer, which
 * either answers immediately or leaves the response to DapDebugClient. Launch arguments and the
 * configuration flag are only recorded here, for the code that starts the run.
 */
#include "veltocore/dap/dap_request_handler.hpp"

namespace velto::core::dap {
namespace {

// These flags must agree with the branches of handle_request: configurationDone and terminate are
// handled there, while breakpoints carry a line and no condition.
ordered_json capabilities() {
    return ordered_json{{"supportsConfigurationDoneRequest", true},
                        {"supportsFunctionBreakpoints", false},
                        {"supportsConditionalBreakpoints", false},
                        {"supportsEvaluateForHovers", true},
                        {"supportsStepBack", false},
                        {"supportsSetVariable", false},
                        {"supportsTerminateRequest", true},
                        {"exceptionBreakpointFilters", ordered_json::array()}};
}

// References 1 and 2 are the numbers variables() tests for; change them together.
ordered_json scopes() {
    return ordered_json{
        {"scopes",
         ordered_json::array(
             {ordered_json{{"name", "Locals"}, {"variablesReference", 1}, {"expensive", false}},
              ordered_json{
                  {"name", "Globals"}, {"variablesReference", 2}, {"expensive", false}}})}};
}

// The request's argument record; a failed response when it does not decode.
template <typename T>
std::optional<T> decoded_arguments(DapWriter& writer, const DapRequest& request,
                                   std::string_view prefix = "Invalid arguments: ") {
    // On failure the error response has already been written, so callers just return; another
    // response would answer the same seq twice.
    Result<T> arguments = read_arguments<T>(request);
    if (!arguments) {
        writer.send_error_response(request.seq, request.command,
                                   std::string(prefix) + arguments.error());
        return std::nullopt;
    }
    return std::move(arguments).value();
}

}  // namespace

// Directories are dropped, so "/games/demo/main.bas" gives "main.bas" and breakpoints match by
// file name. No path gives the empty key.
std::string source_key(const std::optional<std::string>& path) {
    return last_path_component(path.value_or(""));
}

std::optional<LaunchArguments> DapRequestHandler::take_launch_arguments() {
    std::lock_guard lock(launch_mutex_);
    // The exchange leaves none behind, so one launch is handed out once.
    return std::exchange(launch_, std::nullopt);
}

void DapRequestHandler::handle_request(DapRequest request) {
    // Refers into the by-value request, which must therefore stay unmoved until the function ends.
    const std::string& command = request.command;
    const std::int64_t seq = request.seq;
    namespace cmd = debug_command;
    if (command == "initialize") {
        // The response goes first, so the editor knows the capabilities before "initialized"
        // invites its breakpoint requests.
        writer_->send_response(seq, command, capabilities());
        writer_->send_event("initialized");
    } else if (command == "launch") {
        std::optional<LaunchArguments> arguments =
            decoded_arguments<LaunchArguments>(*writer_, request, "Invalid launch arguments: ");
        if (!arguments) return;
        // The check is optional. A refusal sets the flag and fails the request, and launch_ is
        // left as it was.
        if (check_launch_) {
            if (Status found = check_launch_(*arguments); !found) {
                launch_refused_.store(true);
                writer_->send_error_response(seq, command, found.error());
                return;
            }
        }
        {
            std::lock_guard lock(launch_mutex_);
            launch_ = std::move(arguments);
        }
        writer_->send_response(seq, command);
    } else if (command == "setBreakpoints") {
        set_breakpoints(request);
    } else if (command == "setExceptionBreakpoints") {
        // Acknowledged without effect, as capabilities() offers no exception filters.
        writer_->send_response(seq, command);
    } else if (command == "configurationDone") {
        configuration_done_.store(true);
        writer_->send_response(seq, command);
    } else if (command == "threads") {
        defer(request, cmd::Threads{}, ordered_json{{"threads", threads_json({})}});
    } else if (command == "stackTrace") {
        defer(request, cmd::StackTrace{},
              ordered_json{{"stackFrames", ordered_json::array()}, {"totalFrames", 0}});
    } else if (command == "scopes") {
        writer_->send_response(seq, command, scopes());
    } else if (command == "variables") {
        variables(request);
    } else if (command == "evaluate") {
        std::optional<EvaluateArguments> arguments =
            decoded_arguments<EvaluateArguments>(*writer_, request);
        if (!arguments) return;
        // No idle body is passed: an expression has no sensible empty answer, so it fails with
        // "Not paused" while nothing is stopped.
        defer(request, cmd::Evaluate{std::move(arguments->expression)}, std::nullopt);
    } else if (command == "continue") {
        queue_command(cmd::Continue{});
        writer_->send_response(seq, command, ordered_json{{"allThreadsContinued", true}});
    } else if (command == "next" || command == "stepIn" || command == "stepOut" ||
               command == "pause" || command == "disconnect" || command == "terminate") {
        // "disconnect" and "terminate" share the last branch, and both end the run.
        if (command == "next")
            queue_command(cmd::StepOver{});
        else if (command == "stepIn")
            queue_command(cmd::StepIn{});
        else if (command == "stepOut")
            queue_command(cmd::StepOut{});
        else if (command == "pause")
            queue_command(cmd::Pause{});
        else
            queue_command(cmd::Terminate{});
        writer_->send_response(seq, command);
    } else {
        writer_->send_error_response(seq, command, "Unsupported command: " + command);
    }
}

// Without a stopped thread nobody would answer, so the idle body, or an error when there is none,
// is sent at once.
void DapRequestHandler::defer(const DapRequest& request, DebugCommand command,
                              std::optional<ordered_json> idle_body) {
    if (!client_->is_stopped()) {
        if (idle_body)
            writer_->send_response(request.seq, request.command, std::move(idle_body));
        else
            writer_->send_error_response(request.seq, request.command, "Not paused");
        return;
    }
    // Registered before the command is queued: the debugger may answer immediately, and answer()
    // drops a body for which no seq waits.
    client_->register_pending(request.seq, request.command);
    queue_command(std::move(command));
}

void DapRequestHandler::set_breakpoints(const DapRequest& request) {
    std::optional<SetBreakpointsArguments> arguments =
        decoded_arguments<SetBreakpointsArguments>(*writer_, request);
    if (!arguments) return;
    const std::string key = source_key(arguments->source.path);
    {
        std::lock_guard lock(breakpoints_mutex_);
        if (auto old = breakpoint_lines_.find(key); old != breakpoint_lines_.end())
            for (const std::int64_t line : old->second)
                queue_command(
                    debug_command::RemoveBreakpoint{static_cast<std::uint64_t>(line), key});
    }
    std::vector<std::int64_t> lines;
    ordered_json list = ordered_json::array();
    for (const SourceBreakpoint& breakpoint : arguments->breakpoints) {
        std::int64_t id = 0;
        {
            // The counter is not reset between requests, so a line set again gets a new id.
            std::lock_guard lock(id_mutex_);
            id = next_breakpoint_id_++;
        }
        queue_command(
            debug_command::SetBreakpoint{static_cast<std::uint64_t>(breakpoint.line), key});
        lines.push_back(breakpoint.line);
        ordered_json source{{"name", key}};
        if (arguments->source.path) source["path"] = *arguments->source.path;
        // The response does not wait for the debugger, so each entry is reported as verified at
        // its requested line.
        list.push_back(ordered_json{{"id", id},
                                    {"verified", true},
                                    {"line", breakpoint.line},
                                    {"source", std::move(source)}});
    }
    {
        std::lock_guard lock(breakpoints_mutex_);
        // Recorded for the next request's removals; an empty list leaves it nothing to remove.
        breakpoint_lines_[key] = std::move(lines);
    }
    writer_->send_response(request.seq, request.command,
                           ordered_json{{"breakpoints", std::move(list)}});
}

void DapRequestHandler::variables(const DapRequest& request) {
    std::optional<VariablesArguments> arguments =
        decoded_arguments<VariablesArguments>(*writer_, request);
    if (!arguments) return;
    const std::int64_t reference = arguments->variables_reference;
    const ordered_json none{{"variables", ordered_json::array()}};
    // The empty list serves both as the idle body and as the direct answer to a reference other
    // than 1 or 2.
    if (reference == 1)
        defer(request, debug_command::Locals{}, none);
    else if (reference == 2)
        defer(request, debug_command::Globals{}, none);
    else
        writer_->send_response(request.seq, request.command, none);
}

}  // namespace velto::core::dap
