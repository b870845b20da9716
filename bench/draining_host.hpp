// Benchmarks of statements that send graphics commands: a host end of the graphics channel that
// drains it on a thread of its own, and the run of a program's statements into it.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "veltocore/ast/build.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/grammar/parser.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace velto::core {

// Drains every command once a turn, as the host loop does, until destroyed. A turn of the real
// loop does far more than drain; a short pause stands for it, so that the sender does not meet
// the drain on the queue's lock at every command.
class DrainingHost {
  public:
    explicit DrainingHost(gfxproto::GfxHost host)
        : host_(std::move(host)), thread_([this] {
              std::vector<gfxproto::GfxCommand> commands;
              while (!done_.load(std::memory_order_relaxed)) {
                  host_.drain_commands_into(commands);
                  drained_ += commands.size();
                  std::this_thread::sleep_for(std::chrono::microseconds(100));
              }
          }) {}
    ~DrainingHost() {
        done_.store(true);
        thread_.join();
    }

  private:
    gfxproto::GfxHost host_;
    std::atomic<bool> done_{false};
    std::size_t drained_ = 0;
    std::thread thread_;
};

inline std::shared_ptr<const ast::Program> program_of(const std::string& source) {
    ParseResult parsed = parse(Rule::program, source);
    Result<ast::Program> program = ast::build_program(std::get<ParseTree>(parsed));
    return std::make_shared<const ast::Program>(std::move(*program));
}

// Runs the program's `statements` statements once per iteration on an interpreter with X = 10
// and Y = 20 whose graphics go to a draining host, inside one BEGIN FRAME when `framed`;
// `prepare` readies the interpreter first. Counts statements per second.
template <typename Prepare>
void run_drained(benchmark::State& state, const ast::Program& program, std::size_t statements,
                 bool framed, Prepare&& prepare) {
    auto ends = gfxproto::GfxChannel::create();
    InterpreterOptions options;
    options.graphics_channel = ends.interpreter;
    auto interpreter = Interpreter::create(std::move(options));
    DrainingHost host(std::move(ends.host));
    interpreter->assign_variable("X", Value::from_float(10));
    interpreter->assign_variable("Y", Value::from_float(20));
    prepare(*interpreter);
    GraphicsBus& bus = interpreter->graphics_bus();
    bus.mark_screen_initialized();
    if (framed) (void)bus.begin_frame();
    for (auto _ : state) {
        interpreter->reset_statement_budget();
        execute_block(program.statements, *interpreter);
    }
    if (framed) (void)bus.end_frame();
    state.counters["statements/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * statements), benchmark::Counter::kIsRate);
}

}  // namespace velto::core
