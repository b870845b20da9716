// PSET statements into a host that drains the graphics channel on another thread: each outside a
// frame (an automatic frame of its own: three commands), or all inside one BEGIN FRAME (one
// command each).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <variant>

#include "veltocore/ast/build.hpp"
#include "veltocore/eval/execute.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::core {
namespace {

constexpr std::size_t kStatements = 10'000;

std::shared_ptr<const ast::Program> pset_program() {
    std::string source;
    for (std::size_t i = 0; i < kStatements; ++i) source += "PSET (X, Y), 4\n";
    ParseResult parsed = parse(Rule::program, source);
    Result<ast::Program> program = ast::build_program(std::get<ParseTree>(parsed));
    return std::make_shared<const ast::Program>(std::move(*program));
}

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

void run_psets(benchmark::State& state, bool framed) {
    auto ends = gfxproto::GfxChannel::create();
    InterpreterOptions options;
    options.graphics_channel = ends.interpreter;
    auto interpreter = Interpreter::create(std::move(options));
    DrainingHost host(std::move(ends.host));
    interpreter->assign_variable("X", Value::from_float(10));
    interpreter->assign_variable("Y", Value::from_float(20));
    GraphicsBus& bus = interpreter->graphics_bus();
    bus.mark_screen_initialized();
    if (framed) (void)bus.begin_frame();
    const std::shared_ptr<const ast::Program> program = pset_program();
    for (auto _ : state) {
        interpreter->reset_statement_budget();
        execute_block(program->statements, *interpreter);
    }
    if (framed) (void)bus.end_frame();
    state.counters["statements/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kStatements), benchmark::Counter::kIsRate);
}

void BM_PsetAutomaticFrames(benchmark::State& state) {
    run_psets(state, false);
}
BENCHMARK(BM_PsetAutomaticFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PsetInsideBeginFrame(benchmark::State& state) {
    run_psets(state, true);
}
BENCHMARK(BM_PsetInsideBeginFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velto::core
