/*
 * Turns the debugger's events into protocol messages and pairs its answers with the requests that
 * wait for them. A waiting request is entered under its seq and queued under its command name; an
 * answer goes to the oldest seq of its command, so pairing rests on name and order alone. Stopped,
 * Continued and Terminated also switch stopped_, which the request side reads before it lets a
 * request wait.
 */
#include "veltocore/dap/dap_debug_client.hpp"

#include <filesystem>
#include <variant>

namespace velto::core::dap {

// Trailing separators are skipped first: "/games/demo/" has its last other character at 10 and the
// separator before it at 6, so 4 characters from 7 give "demo". A path ending in ".." comes back
// whole, since ".." alone names nothing.
std::string last_path_component(const std::string& path) {
    const std::size_t end = path.find_last_not_of("/\\");
    if (end == std::string::npos) return path;  // empty, or a root
    const std::size_t cut = path.find_last_of("/\\", end);
    const std::size_t begin = cut == std::string::npos ? 0 : cut + 1;
    std::string last = path.substr(begin, end + 1 - begin);
    if (last == "..") return path;
    return last;
}

// An exception puts its message in both description and text. Any other stop gets text only when
// the file is known, as in "main.bas:12".
ordered_json stopped_body(const debug_event::Stopped& stopped) {
    ordered_json body;
    body["reason"] = stop_reason_name(stopped.reason);
    const auto* exception = std::get_if<stop_reason::Exception>(&stopped.reason);
    if (exception != nullptr) body["description"] = exception->message;
    body["threadId"] = 1;
    if (exception != nullptr)
        body["text"] = exception->message;
    else if (stopped.file)
        body["text"] = *stopped.file + ":" + std::to_string(stopped.line);
    body["allThreadsStopped"] = true;
    return body;
}

// A frame without a file gets no source entry at all.
ordered_json stack_frame_json(const StackFrameRecord& frame, std::int64_t id) {
    ordered_json out;
    out["id"] = id;
    out["name"] = frame.name;
    if (frame.file) {
        ordered_json source;
        source["name"] = last_path_component(*frame.file);
        std::filesystem::path path(*frame.file);
        if (path.is_relative()) {
            // With the error_code form an unreadable working directory is no exception; the path
            // is then sent relative, as it came.
            std::error_code ec;
            const std::filesystem::path here = std::filesystem::current_path(ec);
            if (!ec) path = here / path;
        }
        source["path"] = path.string();
        out["source"] = std::move(source);
    }
    out["line"] = frame.line;
    // Column 0 is sent as 1; other values pass unchanged.
    out["column"] = frame.column == 0 ? 1 : frame.column;
    return out;
}

// The seq entry is made before the seq joins the queue. In the other order take_pending could take
// the seq in between, find no entry to erase, and leave a stale one behind.
void DapDebugClient::register_pending(std::int64_t seq, const std::string& command) {
    {
        std::lock_guard lock(by_seq_mutex_);
        pending_by_seq_[seq] = command;
    }
    std::lock_guard lock(by_command_mutex_);
    pending_by_command_[command].push_back(seq);
}

// First in, first out within a command: with "variables" requests 7 and 9 waiting, the first
// answer takes 7 and the next takes 9. Nothing is returned when no request waits.
std::optional<std::int64_t> DapDebugClient::take_pending(const std::string& command) {
    std::optional<std::int64_t> seq;
    {
        std::lock_guard lock(by_command_mutex_);
        auto found = pending_by_command_.find(command);
        if (found != pending_by_command_.end() && !found->second.empty()) {
            seq = found->second.front();
            found->second.pop_front();
        }
    }
    if (seq) {
        std::lock_guard lock(by_seq_mutex_);
        pending_by_seq_.erase(*seq);
    }
    return seq;
}

// A seq that was never registered or is already taken is ignored. This is the one place that holds
// both mutexes, by_seq_mutex_ first; new code that nests them must keep that order.
void DapDebugClient::unregister_pending(std::int64_t seq) {
    std::lock_guard lock(by_seq_mutex_);
    auto found = pending_by_seq_.find(seq);
    if (found == pending_by_seq_.end()) return;
    {
        std::lock_guard command_lock(by_command_mutex_);
        auto list = pending_by_command_.find(found->second);
        if (list != pending_by_command_.end()) std::erase(list->second, seq);
    }
    // Erased last, because found->second is the key of the queue lookup above.
    pending_by_seq_.erase(found);
}

// With no request waiting, the body is dropped and nothing is written.
void DapDebugClient::answer(const std::string& command, std::optional<ordered_json> body) {
    if (std::optional<std::int64_t> seq = take_pending(command))
        writer_->send_response(*seq, command, std::move(body));
}

void DapDebugClient::on_debug_event(DebugEvent event) {
    std::visit(
        [&](auto& taken) {
            using Event = std::decay_t<decltype(taken)>;
            namespace e = debug_event;
            if constexpr (std::is_same_v<Event, e::Stopped>) {
                // Set before the event is written: an editor may answer "stopped" with a
                // stackTrace request at once, which would get the idle answer if the flag were
                // still false.
                stopped_.store(true);
                writer_->send_event("stopped", stopped_body(taken));
            } else if constexpr (std::is_same_v<Event, e::Continued>) {
                stopped_.store(false);
                writer_->send_event("continued",
                                    ordered_json{{"threadId", 1}, {"allThreadsContinued", true}});
            } else if constexpr (std::is_same_v<Event, e::Evaluated>) {
                // answer() writes successes only, so a name that is not found takes its pending
                // seq here and fails that request.
                if (taken.found) {
                    answer("evaluate", ordered_json{{"result", taken.value},
                                                    {"type", taken.type_name},
                                                    {"variablesReference", 0}});
                } else if (std::optional<std::int64_t> seq = take_pending("evaluate")) {
                    writer_->send_error_response(*seq, "evaluate",
                                                 "Variable '" + taken.expression + "' not found");
                }
            } else if constexpr (std::is_same_v<Event, e::Variables>) {
                ordered_json list = ordered_json::array();
                for (const VariableRecord& record : taken.records)
                    list.push_back(ordered_json{{"name", record.name},
                                                {"value", record.value},
                                                {"type", record.type_name},
                                                {"variablesReference", 0}});
                answer("variables", ordered_json{{"variables", std::move(list)}});
            } else if constexpr (std::is_same_v<Event, e::StackTrace>) {
                ordered_json frames = ordered_json::array();
                for (std::size_t i = 0; i < taken.frames.size(); ++i)
                    frames.push_back(
                        stack_frame_json(taken.frames[i], static_cast<std::int64_t>(i)));
                answer("stackTrace", ordered_json{{"stackFrames", std::move(frames)},
                                                  {"totalFrames", taken.frames.size()}});
            } else if constexpr (std::is_same_v<Event, e::Threads>) {
                answer("threads", ordered_json{{"threads", threads_json(taken.threads)}});
            } else if constexpr (std::is_same_v<Event, e::Terminated>) {
                // From here on, requests that need a stopped thread are answered at once instead
                // of waiting.
                stopped_.store(false);
                writer_->send_event("terminated");
            } else if constexpr (std::is_same_v<Event, e::Output>) {
                writer_->send_event(
                    "output", ordered_json{{"category", "stderr"}, {"output", taken.text + "\n"}});
            }
            // BreakpointSet, BreakpointRemoved and Breakpoints: the client keeps its own list.
        },
        event.as_variant());
}

ordered_json threads_json(const std::vector<ThreadRecord>& threads) {
    ordered_json list = ordered_json::array();
    // The list is never empty, so id 1, which the stopped and continued events carry, is present
    // in it. Two listed threads get ids 1 and 2.
    if (threads.empty()) list.push_back(ordered_json{{"id", 1}, {"name", "Main"}});
    for (std::size_t i = 0; i < threads.size(); ++i)
        list.push_back(ordered_json{{"id", i + 1}, {"name", threads[i].name}});
    return list;
}

}  // namespace velto::core::dap
