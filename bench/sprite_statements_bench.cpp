// SET SPRITE in its full form on sprites that exist, and MOVE SPRITE, into a host that drains
// the graphics channel on another thread, inside one BEGIN FRAME as a game's frame loop sends
// them. Each statement changes the sprite world and sends one command.
#include <benchmark/benchmark.h>

#include <string>

#include "draining_host.hpp"

namespace velto::core {
namespace {

constexpr std::size_t kStatements = 10'000;
constexpr std::size_t kSprites = 100;

void run_sprites(benchmark::State& state, const std::string& line) {
    std::string source;
    for (std::size_t i = 0; i < kStatements; ++i) {
        std::string statement = line;
        statement.replace(statement.find('#'), 1, std::to_string(i % kSprites));
        source += statement + "\n";
    }
    run_drained(state, *program_of(source), kStatements, true, [](Interpreter& interpreter) {
        for (std::uint16_t id = 0; id < kSprites; ++id)
            interpreter.shared().sprites->create_sprite(id, 0, 0, "HERO", std::nullopt);
    });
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
