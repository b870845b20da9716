// A scripted debug client, and a fixture that runs a program under a debugger: the program is
// written to a file first, so that its statements name that file and stops read their lines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "../files/temp_folder.hpp"
#include "veltobase/debug_text.hpp"
#include "veltocore/ast/build.hpp"
#include "veltocore/debug/debugger.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/walker/program_thread.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::core::test {

// Commands come from the test; events are kept. At each stop the client queues the next batch
// of its script; a stop past the script's end is answered with Terminate, so a wrong stop ends
// the run instead of hanging the test.
class ScriptedClient : public DebugClient {
  public:
    void queue(DebugCommand command) { commands_.push(std::move(command)); }
    void script(std::vector<std::vector<DebugCommand>> batches) {
        std::lock_guard lock(mutex_);
        script_.assign(batches.begin(), batches.end());
        scripted_ = true;
    }

    void on_debug_event(DebugEvent event) override {
        const bool stopped = std::holds_alternative<debug_event::Stopped>(event);
        std::vector<DebugCommand> batch;
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
            if (stopped && scripted_) {
                if (script_.empty()) {
                    batch.push_back(debug_command::Terminate{});
                } else {
                    batch = std::move(script_.front());
                    script_.pop_front();
                }
            }
        }
        for (DebugCommand& command : batch) commands_.push(std::move(command));
        changed_.notify_all();
    }
    std::optional<DebugCommand> poll_debug_command() override { return commands_.poll(); }
    bool has_pending_command() override { return commands_.has_pending(); }

    std::vector<DebugEvent> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Waits (for a thread running the program) until an event from index `from` on satisfies
    // the test; its index, or none when none came within the guard time.
    std::optional<std::size_t> wait_for(const std::function<bool(const DebugEvent&)>& wanted,
                                        std::size_t from = 0) {
        std::unique_lock lock(mutex_);
        std::optional<std::size_t> found;
        changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            for (std::size_t i = from; i < events_.size(); ++i)
                if (wanted(events_[i])) {
                    found = i;
                    return true;
                }
            return false;
        });
        return found;
    }

  private:
    DebugCommandQueue commands_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<DebugEvent> events_;
    std::deque<std::vector<DebugCommand>> script_;
    bool scripted_ = false;
};

// A stop in short ("stop step 7:3"); other events as their debug text.
inline std::string summary(const DebugEvent& event) {
    if (const auto* stopped = std::get_if<debug_event::Stopped>(&event))
        return "stop " + std::string(stop_reason_name(stopped->reason)) + " " +
               std::to_string(stopped->line) + ":" + std::to_string(stopped->column);
    return debug_text(event);
}

inline std::vector<std::string> summaries(const std::vector<DebugEvent>& events) {
    std::vector<std::string> out;
    for (const DebugEvent& event : events) out.push_back(summary(event));
    return out;
}

// A program under a debugger with a scripted client.
struct DebugProgram {
    // The program as the file main.velto of a fresh folder; every statement names that file.
    void load(std::string_view source) {
        file = (folder / "main.velto").string();
        testing::write_file(file, source);
        core::ParseResult parsed = core::parse(core::Rule::program, source);
        if (const auto* error = std::get_if<core::ParseError>(&parsed))
            FAIL() << "the test program does not parse: " << error->display();
        auto* tree = std::get_if<core::ParseTree>(&parsed);
        const auto name = std::make_shared<const std::string>(file);
        core::LineMap map;
        const auto lines = static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n'));
        for (std::size_t line = 1; line <= lines + 1; ++line) map.push_back({name, line});
        Result<ast::Program> built = ast::build_program_with_line_map(*tree, map);
        ASSERT_TRUE(built.ok()) << built.error();
        program = std::make_shared<const ast::Program>(std::move(*built));
    }

    Interpreter& in() {
        if (!interpreter) {
            InterpreterOptions options;
            options.system = sink;
            interpreter = Interpreter::create(std::move(options));
            interpreter->set_debugger(debugger);
        }
        return *interpreter;
    }

    // The whole program on this thread; stops are served by the scripted client.
    void run() {
        ASSERT_TRUE(program);
        (void)run_program_to_end(*program, in());
    }

    std::string global(std::string_view name) { return in().get_variable(name).display(); }

    testing::TempFolder folder;
    std::string file;
    std::shared_ptr<const ast::Program> program;
    std::shared_ptr<ScriptedClient> client = std::make_shared<ScriptedClient>();
    std::shared_ptr<Debugger> debugger = Debugger::with_client(client);
    std::shared_ptr<RecordingSystemSink> sink = std::make_shared<RecordingSystemSink>();
    std::shared_ptr<Interpreter> interpreter;
};

class DebugRun : public ::testing::Test, public DebugProgram {};

}  // namespace velto::core::test
