// Runs Velto BASIC source text on a fresh interpreter: parse, build the tree, run to the end of
// every procedure thread. Optionally with a graphics channel whose host end the test drains.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "veltocore/ast/build.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/walker/program_thread.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::core::test {

inline std::shared_ptr<const ast::Program> parse_program(std::string_view source) {
    core::ParseResult parsed = core::parse(core::Rule::program, source);
    if (auto* error = std::get_if<core::ParseError>(&parsed)) {
        ADD_FAILURE() << "parse error: " << error->message;
        return std::make_shared<const ast::Program>();
    }
    Result<ast::Program> program = ast::build_program(std::get<core::ParseTree>(parsed));
    if (!program) {
        ADD_FAILURE() << "build error: " << program.error();
        return std::make_shared<const ast::Program>();
    }
    return std::make_shared<const ast::Program>(std::move(*program));
}

class SourceTest : public ::testing::Test {
  protected:
    // Call before the first run to give the interpreter a graphics channel.
    void with_graphics_channel() {
        auto ends = gfxproto::GfxChannel::create();
        channel = ends.interpreter;
        host = std::make_unique<gfxproto::GfxHost>(std::move(ends.host));
    }

    Interpreter& in() {
        if (!interpreter) {
            InterpreterOptions options;
            options.system = sink;
            options.graphics_channel = channel;
            options.game_directory = game_directory;
            options.code_paths = code_paths;
            interpreter = Interpreter::create(std::move(options));
        }
        return *interpreter;
    }

    // The whole program, as the interpreter thread runs it.
    void run(std::string_view source) {
        programs.push_back(parse_program(source));
        (void)run_program_to_end(*programs.back(), in());
    }

    // The statements as a routine body, without the run's start and end.
    void run_block(std::string_view source) {
        programs.push_back(parse_program(source));
        execute_block(programs.back()->statements, in());
    }

    // The whole program on a thread of its own, stopped from this one once the run has counted
    // `statements`; the run must end cleanly and report nothing. The variables are only read
    // once the thread has ended: the shared statement counter tells how far the run is.
    void run_and_stop_after(std::string_view source, std::uint64_t statements = 60000) {
        using namespace std::chrono_literals;
        programs.push_back(parse_program(source));
        in();
        auto started = ProgramThread::start(programs.back(), interpreter);
        ASSERT_TRUE(started.ok()) << started.error();
        std::unique_ptr<ProgramThread> run = std::move(*started);
        for (int i = 0; i < 2000 && in().shared().statement_counter.load() < statements; ++i)
            std::this_thread::sleep_for(1ms);
        run->request_stop();
        ASSERT_TRUE(run->join_for(5s));
        EXPECT_TRUE(run->ended_cleanly());
        EXPECT_TRUE(messages().empty());
    }
    // A variable of a run that has ended, as the debugger reads it.
    Value ended_variable(std::string_view name) {
        return in().registry().lookup_for_debugger(name);
    }

    std::string global(std::string_view name) { return in().get_variable(name).display(); }
    std::string typed(std::string_view name) {
        const Value value = in().get_variable(name);
        return std::string(value.type_name()) + " " + value.display();
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const ErrorReport& report : sink->reports()) out.push_back(report.message);
        return out;
    }

    // Every graphics command sent so far (with_graphics_channel only).
    std::vector<gfxproto::GfxCommand> drain() { return host->drain_commands(); }

    template <typename Command>
    std::vector<Command> sent(const std::vector<gfxproto::GfxCommand>& commands) {
        std::vector<Command> out;
        for (const auto& command : commands)
            if (const auto* match = std::get_if<Command>(&command)) out.push_back(*match);
        return out;
    }

    std::shared_ptr<RecordingSystemSink> sink = std::make_shared<RecordingSystemSink>();
    std::shared_ptr<gfxproto::GfxMessageChannel> channel;
    std::unique_ptr<gfxproto::GfxHost> host;
    std::optional<std::string> game_directory;
    CodePaths code_paths;  // the compiled forms the next interpreter made may use
    std::shared_ptr<Interpreter> interpreter;
    std::vector<std::shared_ptr<const ast::Program>> programs;
};

// Answers the blocking graphics requests of a run on a thread of its own, until destroyed.
class RequestAnswerer {
  public:
    using Answer = std::function<gfxproto::GfxEvent(const gfxproto::GfxCommand&)>;

    RequestAnswerer(gfxproto::GfxHost& host, Answer answer)
        : thread_([this, &host, answer = std::move(answer)] {
              while (!done_.load()) {
                  for (auto& request : host.drain_requests()) {
                      auto [command, respond] = gfxproto::split_gfx_request(std::move(request));
                      (void)respond(answer(command));
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~RequestAnswerer() {
        done_.store(true);
        thread_.join();
    }

  private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace velto::core::test
