// One frame tick of the runtime tick, one tick per iteration, on one thread, against a graphics
// channel that the loop drains as the host loop would.
//   BM_FrameTickPatterns: 1,000 sprites, each running a looping pattern (a behaviour for a number
//     of ticks, a WHEN behaviour on a condition, a command step, a WAITFOR with TIMEOUT), their
//     behaviours stepped as well.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>

#include "veltocore/ast/build.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/grammar/parser.hpp"
#include "veltocore/sprites/frame_tick.hpp"

namespace velto::core {
namespace {

namespace vv = gfxproto::variant_value;
namespace cmd = gfxproto::behavior;

constexpr std::string_view kPatterns =
    "PATTERN \"patrol\" LOOP\n"
    "  \"walk\" DURATION 20\n"
    "  \"shimmer\" WHEN THISSPRITE MOD 3 = 0\n"
    "  RETAG \"enemy\"\n"
    "  \"back\" DURATION 20\n"
    "  WAITFOR \"ALARM\" TIMEOUT 5\n"
    "END PATTERN\n";

void BM_FrameTickPatterns(benchmark::State& state) {
    auto ends = gfxproto::GfxChannel::create();
    gfxproto::GfxHost host(std::move(ends.host));
    InterpreterOptions options;
    options.graphics_channel = ends.interpreter;
    std::shared_ptr<Interpreter> interpreter = Interpreter::create(std::move(options));
    SpriteWorld& world = *interpreter->shared().sprites;
    PatternRuntime& patterns = *interpreter->shared().patterns;

    ParseResult parsed = parse(Rule::program, kPatterns);
    Result<ast::Program> program = ast::build_program(std::get<ParseTree>(parsed));
    if (!program) {
        state.SkipWithError("the pattern does not build");
        return;
    }
    for (const ast::Statement& statement : program->statements)
        if (const auto* def = statement.kind.get_if<ast::PatternDef>())
            patterns.define_pattern(pattern_definition(*def));

    world.define_behavior("walk", {cmd::Velocity{vv::Fixed{1}, vv::Fixed{0}}}, {});
    world.define_behavior("back", {cmd::Velocity{vv::Fixed{-1}, vv::Fixed{0}}}, {});
    world.define_behavior("shimmer",
                          {cmd::Alpha{vv::Fixed{1}, vv::Fixed{0.5}, vv::Fixed{30}, true}}, {});
    for (std::uint16_t id = 0; id < 1000; ++id) {
        world.create_sprite(id, (id % 40) * 16.0, (id / 40) * 18.0, "", std::nullopt);
        world.set_visible(id, true);
        patterns.set_sprite_pattern(id, "patrol");
    }
    std::shared_ptr<Interpreter> context = interpreter->fork_context();
    for (int settle = 0; settle < 30; ++settle) {
        frame_tick(*context, true);
        (void)host.drain_commands();
    }
    for (auto _ : state) {
        frame_tick(*context, true);
        benchmark::DoNotOptimize(host.drain_commands());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameTickPatterns)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velto::core
