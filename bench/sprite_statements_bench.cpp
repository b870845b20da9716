// SET SPRITE in its full form on sprites that exist, and MOVE SPRITE, into a host that drains
// the graphics channel on another thread, inside one BEGIN FRAME as a game's frame loop sends
// them. Each statement changes the sprite world and sends one command.
#include <benchmark/benchmark.h>

#include <string>

#include "draining_host.hpp"
#include "veltocore/ast/build.hpp"
#include "veltocore/eval/execute.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::core {
namespace {

constexpr std::size_t kStatements = 10'000;
constexpr std::size_t kSprites = 100;

std::shared_ptr<const ast::Program> program_of(const std::string& line) {
    std::string source;
    for (std::size_t i = 0; i < kStatements; ++i) {
        std::string statement = line;
        statement.replace(statement.find('#'), 1, std::to_string(i % kSprites));
        source += statement + "\n";
    }
    ParseResult parsed = parse(Rule::program, source);
    Result<ast::Program> program = ast::build_program(std::get<ParseTree>(parsed));
    return std::make_shared<const ast::Program>(std::move(*program));
}

void run_sprites(benchmark::State& state, const std::string& line) {
    auto ends = gfxproto::GfxChannel::create();
    InterpreterOptions options;
    options.graphics_channel = ends.interpreter;
    auto interpreter = Interpreter::create(std::move(options));
    DrainingHost host(std::move(ends.host));
    interpreter->assign_variable("X", Value::from_float(10));
    interpreter->assign_variable("Y", Value::from_float(20));
    for (std::uint16_t id = 0; id < kSprites; ++id)
        interpreter->shared().sprites->create_sprite(id, 0, 0, "HERO", std::nullopt);
    GraphicsBus& bus = interpreter->graphics_bus();
    bus.mark_screen_initialized();
    (void)bus.begin_frame();
    const std::shared_ptr<const ast::Program> program = program_of(line);
    for (auto _ : state) {
        interpreter->reset_statement_budget();
        execute_block(program->statements, *interpreter);
    }
    (void)bus.end_frame();
    state.counters["statements/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kStatements), benchmark::Counter::kIsRate);
}

void BM_SetSpriteFullForm(benchmark::State& state) {
    run_sprites(state, "SET SPRITE #, X, Y, \"hero\", 2 ALPHA(0.5) LAYER 1");
}
BENCHMARK(BM_SetSpriteFullForm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MoveSprite(benchmark::State& state) {
    run_sprites(state, "MOVE SPRITE #, X, Y");
}
BENCHMARK(BM_MoveSprite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velto::core
